#include <gtest/gtest.h>

#include "core/decode.h"

using namespace norvanta;
using namespace norvanta::decode;

namespace {

struct Sample {
    std::string id;
    std::uint32_t count = 0;
    std::optional<std::string> note;
    bool recursive = false;
    std::vector<std::string> tags;
};

}  // namespace

template <>
struct norvanta::decode::RecordTraits<Sample> {
    static constexpr std::string_view name = "Sample";
    static constexpr auto fields =
        std::make_tuple(field("id", &Sample::id), field("count", &Sample::count), field("note", &Sample::note),
                        field_with_default("recursive", &Sample::recursive), field_with_default("tags", &Sample::tags));
};

namespace {

std::string error_of(const char* text) {
    auto result = decode_value<Sample>(Json::parse(text));
    return result ? std::string("ok") : result.error();
}

TEST(Decode, RecordRulesGiveTheReaderMessages) {
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"id":"a","count":1})", "ok"},
        {R"({"id":"a","count":1,"note":null,"extra":[1,2]})", "ok"},
        // members are read in key order: the type fault of "count" comes before the missing "id"
        {R"({"count":"x"})", "invalid type: string \"x\", expected u32"},
        // the first missing member in declared order
        {R"({"note":"n"})", "missing field `id`"},
        {R"({"id":"a"})", "missing field `count`"},
        {R"({"id":"a","count":1.0})", "invalid type: floating point `1.0`, expected u32"},
        {R"({"id":"a","count":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"id":"a","count":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"id":"a","count":1,"tags":{}})", "invalid type: map, expected a sequence"},
        {R"({"id":"a","count":1,"tags":["x",2]})", "invalid type: integer `2`, expected a string"},
        {R"({"id":"a","count":1,"recursive":null})", "invalid type: null, expected a boolean"},
        {R"({"id":7,"count":1})", "invalid type: integer `7`, expected a string"},
        {R"(["a",1,null])", "ok"},
        {R"(["a",1,null,true,["t"]])", "ok"},
        {R"(["a",1])", "invalid length 2, expected struct Sample with 5 elements"},
        {R"(["a",1,null,true,[],0])", "invalid length 6, expected fewer elements in array"},
        {R"("text")", "invalid type: string \"text\", expected struct Sample"},
        {R"(true)", "invalid type: boolean `true`, expected struct Sample"},
        {R"(null)", "invalid type: null, expected struct Sample"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.json), c.expected) << c.json;
}

TEST(Decode, EncodesInDeclaredOrderWithNullForNone) {
    auto sample = decode_value<Sample>(Json::parse(R"({"tags":["b"],"recursive":true,"id":"x","count":3,"zz":1})"));
    ASSERT_TRUE(sample);
    EXPECT_EQ(encode_text(*sample), R"({"id":"x","count":3,"note":null,"recursive":true,"tags":["b"]})");
}

TEST(Decode, DescribesValuesLikeTheReader) {
    EXPECT_EQ(describe(Json::parse("1.5")), "floating point `1.5`");
    EXPECT_EQ(describe(Json::parse("1e20")), "floating point `1e20`");
    EXPECT_EQ(describe(Json::parse("\"a\\\"b\\n\"")), "string \"a\\\"b\\n\"");
    EXPECT_EQ(describe(Json::parse("[1]")), "sequence");
    EXPECT_EQ(describe(Json::parse("-3")), "integer `-3`");
}

TEST(Decode, IntegerKinds) {
    EXPECT_EQ(decode_value<std::uint64_t>(Json::parse("18446744073709551615")).value(), 18446744073709551615ull);
    EXPECT_EQ(decode_value<std::uint16_t>(Json::parse("65536")).error(),
              "invalid value: integer `65536`, expected u16");
    EXPECT_EQ(decode_value<std::int64_t>(Json::parse("-5")).value(), -5);
    EXPECT_EQ(decode_value<double>(Json::parse("2")).value(), 2.0);
}

enum class Color { Red, Green };

}  // namespace

template <>
struct norvanta::decode::EnumTraits<Color> {
    static constexpr std::pair<std::string_view, Color> values[] = {{"red", Color::Red}, {"green", Color::Green}};
};

TEST(Decode, TextEnums) {
    EXPECT_EQ(decode_value<Color>(Json("green")).value(), Color::Green);
    EXPECT_EQ(decode_value<Color>(Json("blue")).error(), "unknown variant `blue`, expected `red` or `green`");
    EXPECT_EQ(encode_text(Color::Red), "\"red\"");
}
