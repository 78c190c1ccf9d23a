#include "framework/page_scripts.h"

#include <QFile>

#include "core/json_text.h"
#include "framework/context.h"

static void init_script_resources() { Q_INIT_RESOURCE(scripts); }

namespace norvanta::framework {

namespace {
std::string resource_text(const QString& path) {
    static const bool registered = (init_script_resources(), true);
    (void)registered;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}
}  // namespace

std::string core_page_script(const PageScriptConfig& config) {
    Json settings = {{"label", config.window_label},
                     {"key", config.invoke_key},
                     {"platform", config.platform},
                     {"type", config.os_type},
                     {"scheme", std::string(kAppScheme)}};
    std::string out = "(function () {\nconst config = " + to_json_text(settings) + ";\n";
    out += resource_text(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    out += "\n";
    out += resource_text(QStringLiteral(":/norvanta/scripts/core.js"));
    out += "\n})();\n";
    return out;
}

std::string module_page_script(const std::string& module) {
    return resource_text(QString::fromStdString(":/norvanta/scripts/" + module + ".js"));
}

std::string compose_page_scripts(const PageScriptConfig& config, const std::vector<std::string>& module_scripts) {
    // Only the app's own documents get the page API and the launch's key: the check runs at
    // document creation, before any script of the document can change what it reads.
    std::string out = "if (location.protocol === " + to_json_text(Json(std::string(kAppScheme) + ":")) +
                      " && location.host === " + to_json_text(Json(std::string(kAppHost))) + ") {\n";
    out += core_page_script(config);
    for (const auto& script : module_scripts) {
        if (script.empty()) continue;
        out += "(function () {\ntry {\n" + script + "\n} catch (e) { console.error(e); }\n})();\n";
    }
    out += "}\n";
    return out;
}

}  // namespace norvanta::framework
