// What a person typed is on disk from the moment it is typed until the service has it: typed through
// the X server into each kind of field, then the program killed (SIGKILL: no wind-down, nothing
// saved on the way out), and started again. The typed text is then stored and shown; also when the
// service refused every save until the end and is back at the start; and where the service's copy
// changed meanwhile, both are offered and neither is lost. A dialog's form is put back into the
// dialog, and sent from there. The same when the engine has discarded the page (it answers nothing
// at the wind-down) and the program is then ended, or shown again and closed.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

#include "in_window.h"
#include "own_display.h"
#include "tray_watcher.h"
#include "text_editor.h"
#include "typed_fields.h"
#include "window_manager.h"

using namespace e2e;

// A namespace of its own: the suite's files compile as one unit, beside saves_on_end_test's cases.
namespace journal_cases {

// The fields with a copy of their own on the service, and those put back where they were typed, to
// be sent by the person (a capture, a chat draft).
constexpr Field kFields[] = {Field::TodayLine,   Field::TaskTitle,    Field::StepTitle,   Field::StepNote,
                             Field::InboxEditor, Field::InboxCapture, Field::DisplayName, Field::ChatDraft};
// The settings' personalization and the forms of the journeys' dialogs and a task's record.
constexpr Field kFormFields[] = {Field::AssistantName, Field::NewJourney, Field::JourneyStage, Field::JourneyTask,
                                 Field::TaskRecord};

// How the first run ends: killed, or its page discarded by the engine and then the program ended by
// SIGTERM, or its window shown again (from the tray) and closed.
enum class Ending { Kill, DiscardedThenSigterm, DiscardedThenShownAndClosed };

const char* name_of(Ending ending) {
    switch (ending) {
    case Ending::Kill: return "Kill";
    case Ending::DiscardedThenSigterm: return "DiscardedThenSigterm";
    case Ending::DiscardedThenShownAndClosed: return "DiscardedThenShownAndClosed";
    }
    return "?";
}

constexpr int kEndBoundMs = 30000;

class JournalBase : public TypingWindow {
protected:
    // The program started (signed in when the page asks for it) on the page of `field`.
    ::testing::AssertionResult start_on(const Person& person, Field field, bool first) {
        if (first) {
            auto signed_in = launch_signed_in(person.email, "en-US", options());
            if (!signed_in) return signed_in;
        } else {
            auto launched = launch(options());
            if (!launched) return launched;
            // A kill may leave the session's cookie unwritten: sign in again where the page asks.
            if (!page_true(program(),
                           "!!document.querySelector('[data-testid=login-submit]') || "
                           "location.pathname.startsWith('/onboarding') || "
                           "(location.pathname === '/today' && !!document.querySelector('[data-testid=hero-title], "
                           "[data-testid=row-title]'))",
                           60000))
                return ::testing::AssertionFailure() << "neither signed in nor asked to: " << page_path(program());
            if (page_path(program()) != "/today") {
                auto signed_in = sign_in_with_form(program(), person.email, kSeedPassword, "en-US");
                if (!signed_in) return signed_in;
            }
        }
        if (!set_window_size(program(), 1280, 800)) return ::testing::AssertionFailure() << "no window size";
        return open_page_of(program(), person, field);
    }

    // Types into the field through the X server, as a person does.
    ::testing::AssertionResult type_into(Field field) {
        Program& program = this->program();
        const std::string text = typed_into(field);
        if (field == Field::TodayLine) {
            if (!display_.click(program, ".cm-content") || !click_line_end(program, "Call the dentist"))
                return ::testing::AssertionFailure() << "no line";
            display_.press_enter();
        } else {
            auto opened = open_field(program, field);
            if (!opened) return opened;
            const std::string selector = selector_of(field);
            // The click gives the window the X focus; once the page has taken it, the field takes the
            // page's focus (the click may land beside it) and its text is selected, to be typed over.
            program.evaluate(
                "window.__clicked = false; addEventListener('pointerup', () => { window.__clicked = true; }, "
                "{ once: true, capture: true }); true");
            program.evaluate("(() => { const el = document.querySelector(" + js_string(selector) +
                             "); const box = el?.getBoundingClientRect(); if (box && (box.top < 0 || box.bottom > "
                             "innerHeight)) el.scrollIntoView({ block: 'center' }); return true; })()");
            if (!display_.click(program, selector)) return ::testing::AssertionFailure() << "no " << selector;
            if (!page_true(program, "window.__clicked === true", 10000))
                return ::testing::AssertionFailure() << "the click did not reach the page";
            program.evaluate("(() => { const el = document.querySelector(" + js_string(selector) +
                             "); el.focus(); el.select(); return true; })()");
            if (!page_true(program, "document.activeElement === document.querySelector(" + js_string(selector) + ")",
                           10000))
                return ::testing::AssertionFailure()
                       << "the field does not keep the focus: "
                       << program
                              .evaluate(
                                  "document.activeElement?.tagName + ' at ' + location.href + ' inert: ' + "
                                  "[...document.querySelectorAll('[inert],[aria-hidden=true]')].map(e => "
                                  "e.outerHTML.slice(0, 80)).join(' | ') + ' dialogs: ' + "
                                  "[...document.querySelectorAll('[role=dialog],[role=alertdialog]')].map(e => "
                                  "e.outerHTML.slice(0, 300)).join(' | ') + ' hasFocus: ' + document.hasFocus() + "
                                  "' disabled: ' + document.querySelector(" +
                                  js_string(selector) + ")?.disabled")
                              .value_or(Json());
        }
        if (!display_.type(text)) return ::testing::AssertionFailure() << "the keyboard has no key for " << text;
        const std::string shown =
            field == Field::TodayLine
                ? std::string(kEditorText) + ".includes(" + js_string(text) + ")"
                : "document.querySelector(" + js_string(selector_of(field)) + ").value === " + js_string(text);
        if (!page_true(program, shown, 20000))
            return ::testing::AssertionFailure()
                   << "the field does not show it: "
                   << program
                          .evaluate("(document.querySelector(" + js_string(selector_of(field)) +
                                    ")?.value ?? document.querySelector(" + js_string(selector_of(field)) +
                                    ")?.textContent) + ' / focus: ' + document.activeElement?.outerHTML.slice(0, 120)")
                          .value_or(Json());
        return ::testing::AssertionSuccess();
    }

    // Whether the page (just opened) shows what was typed into the field, and the conflict where
    // one is offered.
    ::testing::AssertionResult shows(const Person& person, Field field, bool conflict) {
        Program& program = this->program();
        const std::string text = typed_into(field);
        std::string expression;
        switch (field) {
        case Field::TodayLine:
            expression = conflict ? "!!document.querySelector('[data-testid=checklist-conflict-dialog]') && " +
                                        std::string(kEditorText) + ".includes(" + js_string(text) + ")"
                                  : std::string(kEditorText) + ".includes('[] Call the dentist\\n[] ' + " +
                                        js_string(text) + ")";
            break;
        case Field::DisplayName:
            expression =
                conflict ? "document.querySelector('[data-testid=account-name-field]')?.value === " + js_string(text) +
                               " && !!document.querySelector('[data-testid=account-name-conflict]')"
                         : "document.querySelector('[data-testid=account-name]')?.textContent === " + js_string(text);
            break;
        case Field::InboxEditor:
            expression =
                conflict
                    ? "document.querySelector('[data-testid=inbox-detail-content]')?.value === " + js_string(text) +
                          " && !!document.querySelector('[data-testid=inbox-detail-conflict]')"
                    : "[...document.querySelectorAll('[data-testid=inbox-card]')].some(c => "
                      "c.textContent.includes(" +
                          js_string(text) + "))";
            break;
        default:
            expression = "document.querySelector(" + js_string(selector_of(field)) + ")?.value === " + js_string(text);
            if (conflict)
                expression += field == Field::TaskTitle
                                  ? " && !!document.querySelector('[data-testid=task-title-conflict]')"
                              : field == Field::AssistantName
                                  ? " && !!document.querySelector('[data-testid=personalization-conflict]')"
                                  : " && !!document.querySelector('[data-testid=task-step-conflict]')";
        }
        (void)person;
        if (page_true(program, expression, 30000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name_of(field) << " is not shown after the next start";
    }

    // Sends a dialog's form put back at the start as a person does: Enter in its field (a record's
    // note is a text area: its Save button).
    ::testing::AssertionResult send_dialog(Field field) {
        Program& program = this->program();
        if (field == Field::TaskRecord) {
            // The dialog's button that says what its opener says.
            if (program.evaluate("(() => { const opener = document.querySelector('[data-testid=task-records] "
                                 "[data-layer-trigger=journey-record]'); const save = [...document.querySelectorAll("
                                 "'[data-layer-id=journey-record] button')].find(b => b.textContent === "
                                 "opener.textContent); if (!save) return false; save.dataset.e2eSave = ''; return "
                                 "true; })()") != Json(true))
                return ::testing::AssertionFailure() << "no Save in the record's dialog";
            if (!display_.click(program, "[data-e2e-save]")) return ::testing::AssertionFailure() << "no Save";
            return ::testing::AssertionSuccess();
        }
        if (!display_.click(program, selector_of(field)))
            return ::testing::AssertionFailure() << "no " << selector_of(field);
        if (!page_true(program,
                       "document.activeElement === document.querySelector(" + js_string(selector_of(field)) + ")",
                       10000))
            return ::testing::AssertionFailure() << "the dialog's field does not take the focus";
        display_.press_enter();
        return ::testing::AssertionSuccess();
    }

    // Ends the first run as `ending` does, once what was typed is in the journal.
    void end(Ending ending) {
        Program& program = this->program();
        if (ending == Ending::Kill) {
            ASSERT_EQ(::kill(pid_t(program.pid()), SIGKILL), 0);
            ASSERT_TRUE(program.wait_for_exit(kEndBoundMs));
            return;
        }
        program.evaluate("window.__beforeDiscard = true");
        // The engine discards no page a DevTools client is attached to: the test lets go of it (the
        // engine learns so a moment later, and refuses until then).
        program.detach();
        ASSERT_TRUE(wait_until(
            [&] {
                ::kill(pid_t(program.pid()), SIGUSR1);
                return wait_until(
                    [&] {
                        return program.error_output().find("the main window's page is discarded") != std::string::npos;
                    },
                    1000);
            },
            30000))
            << program.error_output();
        if (ending == Ending::DiscardedThenSigterm) {
            ASSERT_EQ(::kill(pid_t(program.pid()), SIGTERM), 0);
        } else {
            // Shown again from the tray: the engine loads the page afresh; then its window is closed.
            std::optional<std::string> item;
            ASSERT_TRUE(wait_until([&] { return (item = watcher_.item_of(program.pid())).has_value(); }, 30000));
            ASSERT_TRUE(wait_until(
                [&] {
                    std::vector<MenuItem> menu = tray_menu_items(*item);
                    if (menu.size() == 2) click_tray_item(*item, menu[0].id);
                    // The window's page, a new document in it.
                    program.detach();
                    return program.attach(3000) && program.evaluate("!window.__beforeDiscard", 2000) == Json(true);
                },
                60000))
                << program.error_output();
            ASSERT_TRUE(wait_for(
                program, "!window.__beforeDiscard && window.__NORVANTA__ && document.readyState === 'complete'", 60000))
                << program.error_output();
            ASSERT_TRUE(manager_.close_window());
        }
        ASSERT_TRUE(program.wait_for_exit(kEndBoundMs)) << program.error_output();
        EXPECT_EQ(program.exit_code(), 0) << program.error_output();
    }

    // Types into `field`, ends the program as `ending` does and starts it again: what was typed is
    // shown, and stored with the service (offered beside the service's copy where that changed).
    void keeps(Field field, Service service, Ending ending) {
        SCOPED_TRACE(name_of(field));
        auto person = seed_person("journal", is_dialog(field));
        ASSERT_TRUE(person);
        ASSERT_TRUE(start_on(*person, field, true)) << program().error_output();
        if (service != Service::Up) ASSERT_TRUE(refuse_saves_of(*person, field, 1000));
        ASSERT_TRUE(type_into(field));
        // The text view saves after its delay and a task's field once left; the others (and the
        // dialogs) wait for the person's Save or Enter.
        const bool saved_by_itself = field == Field::TodayLine || field == Field::TaskTitle ||
                                     field == Field::StepTitle || field == Field::StepNote;
        if (service != Service::Up && saved_by_itself) {
            // Left (the task's fields) or past its save delay (the text view): its save fails.
            if (field != Field::TodayLine) display_.press_enter();
            ASSERT_TRUE(page_true(program(),
                                  field == Field::TodayLine
                                      ? std::string(kSaveState) + " === 'retryable_error'"
                                      : "!!document.querySelector('[data-testid=task-save-error]')",
                                  30000));
        }
        // On disk within the journal's delay; then the ending.
        ASSERT_TRUE(wait_until([&] { return journal_holds(sandbox(), typed_into(field)); }, 10000))
            << "not in the journal";
        end(ending);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(control("DELETE", "/fail-next"));
        if (service == Service::ChangedMeanwhile) ASSERT_TRUE(change_elsewhere(*person, field));

        ASSERT_TRUE(start_on(*person, field, false)) << program().error_output();
        const bool conflict = service == Service::ChangedMeanwhile;
        EXPECT_TRUE(shows(*person, field, conflict)) << program().error_output();
        // A capture and a chat draft are put back into their field, to be sent by the person.
        if (field == Field::InboxCapture || field == Field::ChatDraft) return next_run();
        if (is_dialog(field)) ASSERT_TRUE(send_dialog(field));
        if (conflict) {
            // Offered, not written over the service's copy; the typed text stays in the journal.
            if (field != Field::TodayLine) EXPECT_EQ(held(*person, field), kChangedElsewhere);
            EXPECT_TRUE(journal_holds(sandbox(), typed_into(field)));
        } else {
            EXPECT_TRUE(wait_until([&] { return held(*person, field) == typed_into(field); }, 30000))
                << "the service holds \"" << held(*person, field) << "\"\n"
                << program().error_output();
            // Confirmed (or sent): the entry goes.
            EXPECT_TRUE(wait_until([&] { return !journal_holds(sandbox(), typed_into(field)); }, 30000));
        }
        next_run();
    }

    TrayWatcher watcher_;
};

class Journal : public JournalBase, public ::testing::WithParamInterface<Service> {};

TEST_P(Journal, KeepsWhatWasTypedThroughAKill) {
    const Service service = GetParam();
    for (Field field : kFields) {
        // A capture and a chat draft have no copy on the service to change.
        if (service == Service::ChangedMeanwhile && (field == Field::InboxCapture || field == Field::ChatDraft))
            continue;
        keeps(field, service, Ending::Kill);
        if (HasFatalFailure()) return;
    }
}

// The settings' personalization texts and the forms of the journeys' dialogs and a task's record.
TEST_P(Journal, KeepsWhatWasTypedIntoFormsThroughAKill) {
    const Service service = GetParam();
    for (Field field : kFormFields) {
        // A dialog's form reaches the service only when the person sends it: it has no copy there to
        // change, and no save to refuse before the end.
        if (service != Service::Up && is_dialog(field)) continue;
        keeps(field, service, Ending::Kill);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Service, Journal,
                         ::testing::Values(Service::Up, Service::DownAtTheEnd, Service::ChangedMeanwhile),
                         [](const ::testing::TestParamInfo<Service>& info) {
                             return std::string(name_of(info.param));
                         });

// The engine discarded the page (its window hidden) after something was typed: the wind-down can ask
// it nothing; the program ends all the same (by SIGTERM, or shown again and closed), and the next
// start stores and shows what was typed.
class JournalDiscardedPage : public JournalBase, public ::testing::WithParamInterface<Ending> {
protected:
    void SetUp() override {
        JournalBase::SetUp();
        // Before the program starts: its tray item registers with the watcher there is then.
        ASSERT_TRUE(watcher_.start()) << "no session bus, or another watcher runs";
    }
};

TEST_P(JournalDiscardedPage, KeepsWhatWasTyped) {
    for (Field field : {Field::TodayLine, Field::TaskTitle, Field::JourneyStage}) {
        keeps(field, Service::Up, GetParam());
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Ending, JournalDiscardedPage,
                         ::testing::Values(Ending::DiscardedThenSigterm, Ending::DiscardedThenShownAndClosed),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(name_of(info.param)); });

}  // namespace journal_cases
