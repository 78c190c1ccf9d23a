#include <gtest/gtest.h>

#include "core/args.h"

using namespace norvanta;

namespace {

CommandCall call(const char* name, const char* args) { return CommandCall{name, Json::parse(args)}; }

TEST(CommandArguments, ReadsRequiredAndOptionalValues) {
    auto c = call("read_local_file", R"({"path":"/tmp/a","maxBytes":null,"unknown":1})");
    EXPECT_EQ(read_command_argument<std::string>(c, "path").value(), "/tmp/a");
    EXPECT_FALSE(read_optional_argument<std::uint32_t>(c, "maxBytes").value().has_value());
    EXPECT_FALSE(read_optional_argument<bool>(c, "overwrite").value().has_value());
}

TEST(CommandArguments, FailuresCarryTheArgumentErrorText) {
    struct Case {
        const char* args;
        const char* key;
        bool required;
        const char* expected;
    } cases[] = {
        {R"({})", "name", true, "invalid args `name` for command `greet`: command greet missing required key name"},
        {R"({"name":null})", "name", true,
         "invalid args `name` for command `greet`: invalid type: null, expected a string"},
        {R"({"name":5})", "name", true,
         "invalid args `name` for command `greet`: invalid type: integer `5`, expected a string"},
        {R"({"maxBytes":-1})", "maxBytes", false,
         "invalid args `maxBytes` for command `greet`: invalid value: integer `-1`, expected u32"},
        {R"({"maxBytes":4294967296})", "maxBytes", false,
         "invalid args `maxBytes` for command `greet`: invalid value: integer `4294967296`, expected u32"},
        {R"({"maxBytes":1.0})", "maxBytes", false,
         "invalid args `maxBytes` for command `greet`: invalid type: floating point `1.0`, expected u32"},
    };
    for (const auto& c : cases) {
        auto cl = call("greet", c.args);
        std::string error = c.required ? read_command_argument<std::string>(cl, c.key).error()
                                       : read_optional_argument<std::uint32_t>(cl, c.key).error();
        EXPECT_EQ(error, c.expected) << c.args;
    }
}

TEST(CommandArguments, BytesPayloadIsRefused) {
    CommandCall c{"write_local_file", Json(nullptr), true};
    EXPECT_EQ(read_command_argument<std::string>(c, "path").error(),
              "invalid args `path` for command `write_local_file`: command write_local_file expected a value for key "
              "path but the IPC call used a bytes payload");
}

}  // namespace
