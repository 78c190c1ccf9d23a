#include "axe_check.h"

namespace e2e {

Json axe_findings(Program& program) {
    static const std::string library = read_source_file("web/node_modules/axe-core/axe.min.js");
    static const std::string rule = read_page_script("web/tests/e2e/axeFindings.js");
    if (library.empty()) return Json("axe-core is missing: run npm ci in web/");
    if (rule.empty()) return Json("web/tests/e2e/axeFindings.js is missing");
    auto loaded = program.evaluate("!!window.axe");
    if (!loaded || *loaded != Json(true)) program.evaluate(library + "\n;true", 60000);
    return program.evaluate("(" + rule + "\n)(window.axe)", 60000).value_or(Json("axe did not run"));
}

Json unfenced_overlays(Program& program) {
    static const std::string rule = read_page_script("web/tests/e2e/unfencedOverlays.js");
    if (rule.empty()) return Json("web/tests/e2e/unfencedOverlays.js is missing");
    return program.evaluate("(" + rule + "\n)()", 30000).value_or(Json("the overlay check did not run"));
}

}  // namespace e2e
