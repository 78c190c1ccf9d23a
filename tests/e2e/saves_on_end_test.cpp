// What a person typed that the service does not hold yet, in the real program's window against the
// development cloud service, however the program ends: the window manager's close button, SIGTERM,
// the tray's "quit", a quit with the next launch already waiting for it (the hand-over), or the
// desktop session's logout (its session manager asks the program to save, then to end). Each
// ending saves the edits still waiting (a Today text line inside its save delay, a task's title, a
// step's title or note not yet left) and tries once more those whose save failed; the service then
// holds them and the next start shows them. What still cannot be saved is named in the log.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <sys/types.h>

#include "desktop_windows.h"
#include "in_window.h"
#include "processes.h"
#include "session_manager.h"
#include "own_display.h"
#include "text_editor.h"
#include "tray_watcher.h"
#include "typed_fields.h"
#include "window_manager.h"

using namespace e2e;

namespace {

enum class Ending {
    WindowClose,
    Sigterm,
    TrayQuit,
    HandOver,
    Logout,
    CloseTwice,
    Sighup,
    SigtermToAll,
    CalendarQuestion,
};

const char* name_of(Ending ending) {
    switch (ending) {
    case Ending::WindowClose: return "window close";
    case Ending::CloseTwice: return "close clicked twice";
    case Ending::Sighup: return "SIGHUP";
    case Ending::SigtermToAll: return "SIGTERM to the program and its helpers";
    case Ending::CalendarQuestion: return "window close with the calendar question open";
    case Ending::Sigterm: return "SIGTERM";
    case Ending::TrayQuit: return "tray quit";
    case Ending::HandOver: return "hand-over";
    case Ending::Logout: return "logout";
    }
    return "?";
}

void PrintTo(Ending ending, std::ostream* out) { *out << name_of(ending); }

constexpr int kEndBoundMs = 30000;

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Types into `field` as a person does, and leaves it as it is (the line inside its save delay, the
// field not left).
::testing::AssertionResult type_into(Program& program, Field field) {
    if (field == Field::TodayLine) {
        if (!click_line_end(program, "Call the dentist")) return ::testing::AssertionFailure() << "no line";
        press_enter(program);
        type_text(program, typed_into(field));
        return ::testing::AssertionSuccess();
    }
    const std::string selector = selector_of(field);
    if (!mouse_click(program, selector)) return ::testing::AssertionFailure() << "no " << selector;
    program.evaluate("document.querySelector(" + js_string(selector) + ").select(), true");
    type_text(program, typed_into(field));
    if (!page_true(program,
                   "document.querySelector(" + js_string(selector) + ").value === " + js_string(typed_into(field)),
                   10000))
        return ::testing::AssertionFailure() << selector << " does not show what was typed";
    return ::testing::AssertionSuccess();
}

// Types into `field` while the service fails its save once, and waits until the page says it is
// not saved.
::testing::AssertionResult type_and_fail(Program& program, const Person& person, Field field, int failures = 1) {
    if (!refuse_saves_of(person, field, failures, 500))
        return ::testing::AssertionFailure() << "the service takes no failure";
    auto typed = type_into(program, field);
    if (!typed) return typed;
    if (field == Field::TodayLine) {
        if (!page_true(program, std::string(kSaveState) + " === 'retryable_error'", 30000))
            return ::testing::AssertionFailure()
                   << "the text view shows " << program.evaluate(kSaveState).value_or(Json());
        return ::testing::AssertionSuccess();
    }
    press_enter(program);  // leaves the field: it is saved, and fails
    if (!wait_for(program, "document.querySelector('[data-testid=task-save-error]')", 30000))
        return ::testing::AssertionFailure() << "no failed save shown";
    return ::testing::AssertionSuccess();
}

// Whether the page of a program started afresh shows what was typed into `field`.
::testing::AssertionResult shows(Program& program, const Person& person, Field field) {
    auto opened = open_page_of(program, person, field);
    if (!opened) return opened;
    const std::string expression =
        field == Field::TodayLine
            ? std::string(kEditorText) + ".includes('[] Call the dentist\\n[] ' + " + js_string(typed_into(field)) + ")"
            : "document.querySelector(" + js_string(selector_of(field)) + ").value === " + js_string(typed_into(field));
    if (page_true(program, expression, 30000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name_of(field) << " is not shown after the next start";
}

}  // namespace

class SavesOnEnd : public TypingWindow {
protected:
    void SetUp() override {
        TypingWindow::SetUp();
        if (HasFatalFailure()) return;
        // Before the program starts: its tray item registers with the watcher there is then.
        ASSERT_TRUE(watcher_.start()) << "no session bus, or another watcher runs";
    }

    // As on a desktop: the program's window is managed, and the program is part of the session.
    Program::Options options() { return {{}, {display_.env_entry(), session_->env_entry(), {"NORVANTA_LOG", "info"}}}; }

    // A fresh run for `person`, signed in, on the page of `field`.
    void start_on(const Person& person, Field field) {
        next_run();
        session_.reset();  // its sockets' names are the process's own: the old one goes first
        session_ = std::make_unique<SessionManager>();
        ASSERT_TRUE(session_->ok()) << "no session manager of the test's own";
        ASSERT_TRUE(launch_signed_in(person.email, "en-US", options()));
        ASSERT_TRUE(session_->wait_for_client()) << "the program did not register with the session";
        ASSERT_TRUE(set_window_size(program(), 1280, 800));
        ASSERT_TRUE(open_page_of(program(), person, field));
    }

    // Ends the program as `ending` does and waits for its end; a hand-over's next instance checks
    // that its page shows `fields`.
    void end_and_check(Ending ending, const Person& person, const std::vector<Field>& fields) {
        Program& program = this->program();
        std::unique_ptr<Program> next;
        switch (ending) {
        case Ending::WindowClose: ASSERT_TRUE(manager_.close_window()); break;
        case Ending::CloseTwice:
            // Two clicks on the close button, as a person who sees nothing happen at once, while the
            // saves the first started are still on their way (a slow service).
            for (Field field : fields) {
                const auto [method, path] = save_of(person, field);
                ASSERT_TRUE(
                    control("POST", "/slow-next", Json{{"method", method}, {"path", path}, {"delay_ms", 1500}}));
            }
            ASSERT_TRUE(manager_.close_window());
            ASSERT_TRUE(manager_.close_window());
            break;
        case Ending::Sighup: ASSERT_EQ(::kill(pid_t(program.pid()), SIGHUP), 0); break;
        case Ending::SigtermToAll: {
            // As a desktop stops the program's scope: the program and the engine's helpers at once.
            std::vector<pid_t> all{pid_t(program.pid())};
            for (const ProcessEntry& helper : descendants_of(pid_t(program.pid()), list_processes()))
                all.push_back(helper.pid);
            ASSERT_GT(all.size(), 1u) << "the engine runs no helper";
            for (pid_t pid : all) ::kill(pid, SIGTERM);
            break;
        }
        case Ending::CalendarQuestion:
            // The calendar-access question open (a window of the program's own), then the main
            // window closed.
            ASSERT_EQ(program.evaluate("window.__NORVANTA__.core.invoke('plugin:calendar-mirror|request_permission', "
                                       "{}).catch(() => {}), true"),
                      Json(true));
            ASSERT_TRUE(
                wait_until([&] { return window_titled("Calendar access", display_.env_entry().second); }, 60000))
                << program.error_output();
            ASSERT_TRUE(manager_.close_window());
            break;
        case Ending::Sigterm: ASSERT_EQ(::kill(pid_t(program.pid()), SIGTERM), 0); break;
        case Ending::TrayQuit: ASSERT_TRUE(quit_from_tray(watcher_, program)) << program.error_output(); break;
        case Ending::HandOver:
            ASSERT_TRUE(manager_.close_window());
            next = std::make_unique<Program>(sandbox(), options());
            break;
        case Ending::Logout: {
            std::string why;
            ASSERT_TRUE(session_->save_yourself(&why)) << why << "\n" << program.error_output();
            // A desktop ends the session, and with it the display, once every program has said it
            // saved: what waited is stored by then.
            for (Field field : fields) EXPECT_TRUE(holds(person, field)) << name_of(field) << ", when it said it saved";
            session_->die();
            break;
        }
        }
        ASSERT_TRUE(program.wait_for_exit(kEndBoundMs)) << name_of(ending) << "\n" << program.error_output();
        EXPECT_EQ(program.exit_code(), 0) << name_of(ending) << "\n" << program.error_output();
        const std::string log = program.error_output();
        EXPECT_EQ(log.find("when the program ended"), std::string::npos) << log;
        EXPECT_EQ(occurrences(log, "winding down"), 1u) << name_of(ending) << ": one wind-down\n" << log;
        if (ending == Ending::SigtermToAll && log.find("page was without its render process") != std::string::npos) {
            // The page's process went with the signal: the wind-down named it and went on at once
            // (what it held is on disk until the next start sends it).
            EXPECT_EQ(occurrences(log, "wound down in"), 1u) << log;
            return;
        }
        for (Field field : fields) EXPECT_TRUE(holds(person, field)) << name_of(field) << ", " << name_of(ending);
        if (next) {
            ASSERT_TRUE(next->attach()) << next->error_output();
            for (Field field : fields) EXPECT_TRUE(shows(*next, person, field)) << name_of(field);
        }
    }

    TrayWatcher watcher_;
    std::unique_ptr<SessionManager> session_;
};

// Each field typed into and not yet saved, then the window closed as a person closes it (the
// window manager's close), or the session ended (a logout).
class WaitingEdits : public SavesOnEnd, public ::testing::WithParamInterface<Ending> {};

TEST_P(WaitingEdits, AreSavedWhenTheProgramEnds) {
    for (Field field : {Field::TodayLine, Field::TaskTitle, Field::StepTitle, Field::StepNote}) {
        SCOPED_TRACE(name_of(field));
        auto person = seed_person("window-ending");
        ASSERT_TRUE(person);
        start_on(*person, field);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(control("DELETE", "/requests"));
        ASSERT_TRUE(type_into(program(), field));
        end_and_check(GetParam(), *person, {field});
        if (HasFatalFailure()) return;
    }
}

std::string ending_name(const ::testing::TestParamInfo<Ending>& info) {
    std::string name;
    for (char c : std::string(name_of(info.param)))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(WindowCloseAndLogout, WaitingEdits, ::testing::Values(Ending::WindowClose, Ending::Logout),
                         ending_name);

// The other ways a program is ended, each through the one wind-down, run once.
INSTANTIATE_TEST_SUITE_P(OtherEndings, WaitingEdits,
                         ::testing::Values(Ending::CloseTwice, Ending::Sighup, Ending::SigtermToAll,
                                           Ending::CalendarQuestion),
                         ending_name);

// An edit whose save failed (the service is back), however the program ends: the Today text view
// showing it is not saved yet; a task title whose save failed beside a step title still in its
// field; a step title whose save failed beside its note still in its field.
class FailedEdits : public SavesOnEnd, public ::testing::WithParamInterface<Ending> {};

TEST_P(FailedEdits, AreSavedWhenTheProgramEnds) {
    const Ending ending = GetParam();
    {
        auto person = seed_person("window-ending");
        ASSERT_TRUE(person);
        start_on(*person, Field::TodayLine);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(type_and_fail(program(), *person, Field::TodayLine));
        end_and_check(ending, *person, {Field::TodayLine});
        if (HasFatalFailure()) return;
    }
    {
        auto person = seed_person("window-ending");
        ASSERT_TRUE(person);
        start_on(*person, Field::TaskTitle);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(type_and_fail(program(), *person, Field::TaskTitle));
        ASSERT_TRUE(type_into(program(), Field::StepTitle));
        end_and_check(ending, *person, {Field::TaskTitle, Field::StepTitle});
        if (HasFatalFailure()) return;
    }
    {
        auto person = seed_person("window-ending");
        ASSERT_TRUE(person);
        start_on(*person, Field::StepTitle);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(type_and_fail(program(), *person, Field::StepTitle));
        ASSERT_TRUE(type_into(program(), Field::StepNote));
        end_and_check(ending, *person, {Field::StepTitle, Field::StepNote});
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, FailedEdits,
                         ::testing::Values(Ending::WindowClose, Ending::Sigterm, Ending::TrayQuit, Ending::HandOver,
                                           Ending::Logout),
                         ending_name);

// A service that still fails: the program ends all the same, and its log names what it could not
// save (by kind and id) without what was typed.
TEST_F(SavesOnEnd, WhatCouldNotBeSavedIsNamedInTheLog) {
    auto person = seed_person("window-ending");
    ASSERT_TRUE(person);
    start_on(*person, Field::TaskTitle);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(type_and_fail(program(), *person, Field::TaskTitle, 10));
    ASSERT_TRUE(manager_.close_window());
    ASSERT_TRUE(program().wait_for_exit(kEndBoundMs)) << program().error_output();
    EXPECT_EQ(program().exit_code(), 0);
    const std::string log = program().error_output();
    EXPECT_NE(log.find("not saved when the program ended: task " + person->task_id), std::string::npos) << log;
    EXPECT_EQ(log.find(typed_into(Field::TaskTitle)), std::string::npos) << log;
    ASSERT_TRUE(control("DELETE", "/fail-next"));
}

// The display goes away under the program (its X server ends, as a remote display's connection is
// lost): the program winds down, once, the edit that waited reaches the service, and it ends with
// the status of a program that lost its display.
class DisplayLost : public InWindow {};

TEST_F(DisplayLost, TheWaitingEditIsSavedAndTheProgramEnds) {
    ASSERT_TRUE(start_cloud());
    OwnDisplay display;
    ASSERT_TRUE(display.ok());
    auto person = seed_person("window-ending");
    ASSERT_TRUE(person);
    ASSERT_TRUE(launch_signed_in(person->email, "en-US", {{}, {display.env_entry(), {"NORVANTA_LOG", "info"}}}));
    ASSERT_TRUE(open_page_of(program(), *person, Field::TaskTitle));
    ASSERT_TRUE(type_into(program(), Field::TaskTitle));
    display.end();
    ASSERT_TRUE(program().wait_for_exit(kEndBoundMs)) << program().error_output();
    const std::string log = program().error_output();
    EXPECT_EQ(program().exit_code(), 1) << log;
    EXPECT_EQ(occurrences(log, "winding down"), 1u) << log;
    EXPECT_NE(log.find("the display is gone: the program winds down and ends"), std::string::npos) << log;
    EXPECT_TRUE(holds(*person, Field::TaskTitle));
}
