// A stand-in for the system's opener in a test's sandbox: an `xdg-open` put first on the program's
// PATH that writes each address it is given on a line of `log()`. Use:
//   StandInOpener opener(sandbox());
//   ASSERT_TRUE(launch({{}, {opener.path_entry()}}));
//   ... EXPECT_EQ(opener.log(), "https://example.org/\n");
#pragma once

#include <string>
#include <utility>

#include "harness.h"

namespace e2e {

class StandInOpener {
public:
    // `also_runs`: a shell line the stand-in runs after writing down the address.
    explicit StandInOpener(const Sandbox& sandbox, const std::string& also_runs = {});
    // The program's PATH with the stand-in first.
    std::pair<std::string, std::string> path_entry() const;
    // Every address opened so far, one a line.
    std::string log() const;
    // How many addresses were opened so far.
    int opened() const;

private:
    std::string folder_;
    std::string log_;
};

}  // namespace e2e
