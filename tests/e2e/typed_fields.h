// The fields a person types into whose value goes to the service, for the cases that end the
// program while something typed waits (saves_on_end_test, journal_test): what is typed into each,
// where it is, where its save goes, the person the service is seeded with, and what the service
// holds of the field.
//
//   auto person = seed_person("journal");
//   ASSERT_TRUE(open_page_of(program, *person, Field::TaskTitle));
//   ... type typed_into(Field::TaskTitle) into selector_of(Field::TaskTitle), end the program ...
//   EXPECT_EQ(held(*person, Field::TaskTitle), typed_into(Field::TaskTitle));
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "in_window.h"
#include "own_display.h"
#include "window_manager.h"

namespace e2e {

// A program's window on a display of the test's own, managed as on a desktop, with the service
// started: where the cases type into fields through the X server.
class TypingWindow : public InWindow {
protected:
    void SetUp() override;
    Program::Options options() { return {{}, {display_.env_entry(), {"NORVANTA_LOG", "info"}}}; }

    OwnDisplay display_;
    // The window is closed as a person closes it: the close button of the frame the manager draws.
    WindowManager manager_{display_};
};

enum class Field {
    TodayLine,
    TaskTitle,
    StepTitle,
    StepNote,
    InboxEditor,
    InboxCapture,
    DisplayName,
    ChatDraft,
    AssistantName,  // the assistant's personalization, in the settings
    NewJourney,     // the new journey's dialog
    JourneyStage,   // a journey's new stage dialog
    JourneyTask,    // a stage's new task dialog
    TaskRecord,     // a journey task's record dialog (its note)
};

const char* name_of(Field field);
std::string typed_into(Field field);
// The element typed into (the text view: its editor).
const char* selector_of(Field field);
// Whether the field is a dialog's form: what was typed is put back into it at the next start, to be
// sent by the person (nothing of it is on the service before).
bool is_dialog(Field field);

// The service at the end of the first run and meanwhile: up, refusing every save of the field
// until the end (back at the next start), or holding a copy of the field changed elsewhere.
enum class Service { Up, DownAtTheEnd, ChangedMeanwhile };

const char* name_of(Service service);

// What another device wrote into the field meanwhile.
inline constexpr const char* kChangedElsewhere = "Changed on another device";

// A person with a task of two steps ("Plan the garden": "Buy seeds", "Dig the beds") and a task
// without steps ("Call the dentist"), both for today, and an inbox item; with `journey`, a journey
// of two stages whose first holds an action task as well.
struct Person {
    std::string email;
    std::string task_id;
    std::string step_id;  // the first step's
    std::string item_id;
    std::string other_task_id;  // "Call the dentist"
    std::string journey_id;
    std::string journey_task_id;  // the first stage's action task
};

std::optional<Person> seed_person(const std::string& tag, bool journey = false);

// A request to the service's API as `email` (a session of the test's own); its JSON, or nullopt.
std::optional<Json> as_person(const std::string& email, const std::string& method, const std::string& path,
                              const Json& body = Json());

// The request that saves `field`: its method and path (a `*` stands for any one segment).
std::pair<std::string, std::string> save_of(const Person& person, Field field);

// The service refuses the field's saves (503) `count` times from now.
bool refuse_saves_of(const Person& person, Field field, int count, int status = 503);

// What the service holds of the field (a text view's line, a capture, a dialog's new item: the text
// when an item holds it, else empty).
std::string held(const Person& person, Field field);
// Whether the service holds what was typed into `field`.
::testing::AssertionResult holds(const Person& person, Field field);

// The service's copy of the field changed elsewhere (true where the field has none).
bool change_elsewhere(const Person& person, Field field);

// Opens the page of `field`, its content shown.
::testing::AssertionResult open_page_of(Program& program, const Person& person, Field field);

// Opens what must be opened on the field's page before it can be typed into (the account's edit, an
// inbox item's editor, a dialog); nothing for the others.
::testing::AssertionResult open_field(Program& program, Field field);

// Whether the journal on disk (the sandbox's) holds `text`.
bool journal_holds(const Sandbox& sandbox, const std::string& text);

}  // namespace e2e
