// The interface's write controls as the browser tests walk to them (web/tests/unit/writeControlWalks.mjs,
// held to the inventory of every write by web/tests/unit/writeControls.test.ts), walked here in the
// real program's window: the same table, read at run time, so a control added there is pressed here
// too. Use:
//   for (const Walk& walk : control_walks()) {
//       auto person = seed_walk(walk);                               // a new account with the walk's data
//       ASSERT_TRUE(launch_signed_in(person->email, "en-US", {{}, {display.env_entry()}}));
//       ASSERT_TRUE(open_walk_route(program, walk, *person));
//       ASSERT_TRUE(take_walk_steps(program, display, walk, *person));
//       const std::string control = walk_target(walk.json["press"]);   // a page expression: the element
//       ...
//       size_t writes = walk_writes(walk, *person).size();
//   }
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "own_display.h"

namespace e2e {

struct Walk {
    std::string key;  // the inventory's "file operation"
    Json json;        // the table's entry: control, route, seed, reach, press, write, shows, slides...
    std::string name() const { return json.value("control", key); }
};

// Every walk of the table, in its order; empty (with a message on the error stream) when it cannot
// be read.
const std::vector<Walk>& control_walks();

// A new account holding the walk's data, and the ids the table's placeholders stand for.
struct WalkPerson {
    std::string email;
    std::map<std::string, std::string> ids;  // task, step, journey, stage, checkin, device, run
};
std::optional<WalkPerson> seed_walk(const Walk& walk);

// `text` with the table's placeholders ("{task}"...) replaced by the person's ids.
std::string with_ids(std::string text, const WalkPerson& person);

// A page expression for the element a table target names ({testId}, {role, name, exact}, {label},
// {placeholder}, {text}, {selector}, narrowed by {in} and {hasText}), found as a person finds it:
// the first shown match (else the first match); null while there is none.
std::string walk_target(const Json& target);

// Opens the walk's page (its route with the ids) as a new document.
::testing::AssertionResult open_walk_route(Program& program, const Walk& walk, const WalkPerson& person);

// Takes the walk's steps to its control through the window system (presses as the mouse makes
// them, text as typing inserts it), then waits a person's pace.
::testing::AssertionResult take_walk_steps(Program& program, OwnDisplay& display, const Walk& walk,
                                           const WalkPerson& person);

// Marks the element the page expression names (shown, enabled, scrolled into view) as the only
// one holding the attribute `data-walk-mark`, for a selector; false when it did not come in 20 s.
bool mark_element(Program& program, const std::string& element);
inline constexpr const char* kMarked = "[data-walk-mark]";

// The statuses (0 while not answered) of the requests the service saw that match the walk's write
// (its method, and its path with the ids: a closing "*" stands for any rest, an inner one for one
// segment).
std::vector<int> walk_writes(const Walk& walk, const WalkPerson& person);

// The statuses of the requests with `method` whose path (after "/api/v1") matches `pattern` as above.
std::vector<int> requests_matching(const std::string& method, const std::string& pattern);

}  // namespace e2e
