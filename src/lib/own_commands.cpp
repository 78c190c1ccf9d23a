/*
 * Registers the three commands that need no other subsystem, all with at-once bodies that answer
 * from the build's constants, Qt and the host name. Two of them answer with records, whose fields
 * are listed in the RecordTraits specialisations between the types and the bodies.
 */
#include "lib/own_commands.h"

#include <QtGlobal>

#include "config/app_config.h"
#include "lib/hostname.h"

namespace norvanta {

namespace {

// Filled by position in get_app_info. All members are strings, so a changed order would still
// compile but mix up the values.
struct AppInfo {
    std::string name;
    std::string version;
    std::string framework_version;
};

struct SystemInfo {
    std::string os;
    std::string arch;
    std::string platform;
    std::string hostname;
};

// Chosen from the compiler's target macros, so it names the architecture the program was built
// for: a 32-bit x86 build gives "x86" on a 64-bit kernel too.
constexpr std::string_view kArch =
#if defined(__x86_64__)
    "x86_64";
#elif defined(__aarch64__)
    "aarch64";
#elif defined(__i386__)
    "x86";
#elif defined(__arm__)
    "arm";
#else
    "unknown";
#endif

}  // namespace
}  // namespace norvanta

// Must stand before the first use of resolve_record with this type, as a specialisation has to be
// declared before the template would be instantiated. The field texts are written apart from the
// member pointers, so renaming a member leaves them unchanged.
template <>
struct norvanta::decode::RecordTraits<norvanta::AppInfo> {
    static constexpr std::string_view name = "AppInfo";
    static constexpr auto fields = std::make_tuple(field("name", &AppInfo::name), field("version", &AppInfo::version),
                                                   field("framework_version", &AppInfo::framework_version));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::SystemInfo> {
    static constexpr std::string_view name = "SystemInfo";
    static constexpr auto fields =
        std::make_tuple(field("os", &SystemInfo::os), field("arch", &SystemInfo::arch),
                        field("platform", &SystemInfo::platform), field("hostname", &SystemInfo::hostname));
};

namespace norvanta {

std::string greeting(std::string_view name) { return "Hello, " + std::string(name) + "! Welcome to Norvanta!"; }

void register_own_commands(CommandRegistry& registry) {
    registry.add("greet", CommandMode::AtOnce, [](const CommandCall& call, AppHost&) {
        auto name = read_command_argument<std::string>(call, "name");
        // An argument that cannot be read as a string rejects the call with the reader's error
        // text.
        if (!name) return Reply::reject(name.error());
        return Reply::resolve(Json(greeting(*name)));
    });
    registry.add("get_app_info", CommandMode::AtOnce, [](const CommandCall&, AppHost&) {
        // qVersion() gives the version of the Qt library loaded at run time, which may differ from
        // the one compiled against.
        return Reply::resolve_record(
            AppInfo{std::string(config::kProductName), std::string(config::kVersionText), std::string(qVersion())});
    });
    registry.add("get_system_info", CommandMode::AtOnce, [](const CommandCall&, AppHost&) {
        // The host name is read again at each call; the other three values are fixed at build
        // time.
        return Reply::resolve_record(SystemInfo{"linux", std::string(kArch), "unix", system_hostname()});
    });
}

}  // namespace norvanta
