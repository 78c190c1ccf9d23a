// The scripts injected at document creation into every page of a window: the web channel
// client and the core page API first, then each module's script.
#pragma once

#include <string>
#include <vector>

namespace norvanta::framework {

struct PageScriptConfig {
    std::string window_label;
    std::string invoke_key;
    std::string platform = "linux";
    std::string os_type = "linux";
};

// The core script (web channel client + core API) for one window.
std::string core_page_script(const PageScriptConfig& config);

// A ready-made module's page script by module name ("http", "os", ...); empty when none.
std::string module_page_script(const std::string& module);

// The whole injected text: the core script, then every module script in order, each on its own;
// it does nothing in a document of another origin.
std::string compose_page_scripts(const PageScriptConfig& config, const std::vector<std::string>& module_scripts);

}  // namespace norvanta::framework
