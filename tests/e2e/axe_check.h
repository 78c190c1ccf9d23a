// axe-core inside the window's page, with the pass rule the browser tests use as well
// (web/tests/e2e/axeFindings.js): serious and critical violations fail; and the fence of the
// overlays at the document. Use:
//   EXPECT_EQ(axe_findings(program), Json::array()) << "at /today";
//   EXPECT_EQ(unfenced_overlays(program), Json::array()) << "at /today";
#pragma once

#include "harness.h"

namespace e2e {

// The serious and critical violations of the page as it is, one "rule: element" each; a string
// saying why when axe-core could not run (it is missing from web/node_modules, or timed out).
Json axe_findings(Program& program);

// The overlays on the page, or seen on it since the last call, that do not carry the layer's mark
// (web/tests/e2e/unfencedOverlays.js, the rule the browser tests use as well), one "what: element"
// each; a string saying why when the check could not run. The first call on a document starts
// watching it.
Json unfenced_overlays(Program& program);

}  // namespace e2e
