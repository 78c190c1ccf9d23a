// axe-core inside the window's page, with the pass rule the browser tests use as well
// (web/tests/e2e/axeFindings.js): serious and critical violations fail. Use:
//   EXPECT_EQ(axe_findings(program), Json::array()) << "at /today";
#pragma once

#include "harness.h"

namespace e2e {

// The serious and critical violations of the page as it is, one "rule: element" each; a string
// saying why when axe-core could not run (it is missing from web/node_modules, or timed out).
Json axe_findings(Program& program);

}  // namespace e2e
