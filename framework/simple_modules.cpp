// The small ready-made modules: opener, os, deep-link, and the modules that are
// registered without any command the page may call (shell, fs, process).
#include <QDesktopServices>
#include <QLocale>
#include <QUrl>

#include "core/json_text.h"
#include "framework/modules.h"
#include "framework/page_scripts.h"

namespace norvanta::framework {

bool opener_url_allowed(std::string_view url) {
    QUrl parsed(QString::fromUtf8(url.data(), qsizetype(url.size())), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

std::string locale_tag_from_name(std::string_view name) {
    std::string tag(name.substr(0, name.find_first_of(".@")));
    if (tag.empty() || tag == "C" || tag == "POSIX") return {};
    for (char& c : tag)
        if (c == '_') c = '-';
    return tag;
}

Module opener_module() {
    Module m{"opener"};
    m.page_script = module_page_script("opener");
    m.invoke = [](const ModuleCall& call, ModuleResponder respond) {
        if (call.command != "open_url") return false;
        auto url = call.args.find("url");
        if (url == call.args.end() || !url->is_string()) {
            respond(
                Reply::reject("invalid args `url` for command `open_url`: command open_url missing required key url"));
            return true;
        }
        const std::string text = url->get<std::string>();
        if (!opener_url_allowed(text)) {
            respond(Reply::reject("Not allowed to open url " + text));
            return true;
        }
        if (call.opener_may_open && !call.opener_may_open()) {
            respond(Reply::reject("Not opened: the action of the person already opened an address"));
            return true;
        }
        if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(text))))
            respond(Reply::reject("Failed to open url " + text));
        else respond(Reply::resolve(Json(nullptr)));
        return true;
    };
    return m;
}

namespace {

using OsCommand = Reply (*)();

constexpr std::pair<std::string_view, OsCommand> kOsCommands[] = {
    {"locale",
     [] {
         std::string tag = locale_tag_from_name(QLocale::system().name().toStdString());
         return Reply::resolve(tag.empty() ? Json(nullptr) : Json(tag));
     }},
    {"platform", [] { return Reply::resolve(Json("linux")); }},
    {"os_type", [] { return Reply::resolve(Json("linux")); }},
};

}  // namespace

Module os_module() {
    Module m{"os"};
    m.page_script = module_page_script("os");
    m.invoke = [](const ModuleCall& call, ModuleResponder respond) {
        OsCommand body = module_command(kOsCommands, call.command);
        if (!body) return false;
        respond(body());
        return true;
    };
    return m;
}

Module deep_link_module(std::vector<std::string> launch_links) {
    Module m{"deep-link"};
    m.page_script = module_page_script("deep-link");
    m.invoke = [links = std::move(launch_links)](const ModuleCall& call, ModuleResponder respond) {
        if (call.command != "get_current") return false;
        respond(Reply::resolve(links.empty() ? Json(nullptr) : string_list_to_json_value(links)));
        return true;
    };
    return m;
}

// Registered so that their page scripts exist; the permission table grants none of their
// commands, so no call reaches them.
Module shell_module() {
    Module m{"shell"};
    m.page_script = module_page_script("shell");
    return m;
}

Module fs_module() {
    Module m{"fs"};
    m.page_script = module_page_script("fs");
    return m;
}

Module process_module() {
    Module m{"process"};
    m.page_script = module_page_script("process");
    return m;
}

}  // namespace norvanta::framework
