#include "framework/modules.h"
#include "framework/page_scripts.h"

namespace norvanta::framework {

Module http_module() {
    Module m{"http"};
    m.page_script = module_page_script("http");
    return m;
}

}  // namespace norvanta::framework
