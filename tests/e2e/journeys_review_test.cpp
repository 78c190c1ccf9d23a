// Journeys and the weekly review in the real program's window, against the development cloud
// service: a seeded journey opens with its stages and check-ins, and the weekly review shows its
// cards and the journey tab. With NORVANTA_E2E_SCREENSHOTS set to a folder, both pages are
// photographed at 1280x800 and 390x844 in every language.
#include <gtest/gtest.h>

#include "axe_check.h"
#include "in_window.h"

using namespace e2e;

// Drives the journey page and the review page by running JavaScript in the open program and
// comparing what the DOM answers. The tests keep one order: start the cloud service, seed an
// account with its journey, launch signed in as that account, then navigate. The titles, the
// category and the counts they expect come from the JSON in seed_journey, so a change there has to
// be followed in the tests. ASSERT guards the steps that later ones build on, while EXPECT lets
// one run report several differences.
class JourneysInWindow : public InWindow {};

namespace {

// The email signs the person in and the id completes the "/journeys/" path. The id stays empty
// until the service has answered the seeding.
struct SeededJourney {
    std::string email;
    std::string journey_id;
};

// Creates an account in `locale` and a journey tied to it by the same email, in one request. The
// titles are English whatever the locale, which is why the French texts expected further down
// still contain "Build a base". Gives nullopt when the seeding fails, so callers assert on the
// result before using it.
std::optional<SeededJourney> seed_journey(const std::string& locale) {
    SeededJourney person{unique_email("window-journey"), ""};
    Json body = {
        {"users", Json::array({seed_account(person.email, locale)})},
        {"journeys",
         Json::array(
             {{{"user", person.email},
               {"title", "Run a half marathon"},
               {"target_outcome", "Finish the autumn race comfortably"},
               {"category", "fitness"},
               {"stages",
                Json::array(
                    {{{"title", "Build a base"},
                      {"target_outcome", "Three easy runs a week"},
                      {"tasks",
                       Json::array(
                           {{{"title", "20-minute easy run"}, {"task_type", "action"}, {"status", "active"}},
                            {{"title", "Weekly long-run check-in"}, {"task_type", "checkin"}, {"status", "active"}}})}},
                     {{"title", "Add distance"}}})}}})},
    };
    auto seeded = seed(body, "journeys");
    if (!seeded) return std::nullopt;
    person.journey_id = seeded_id(*seeded, "journeys");
    return person;
}

}  // namespace

TEST_F(JourneysInWindow, SeededJourneyShowsItsStagesAndCheckins) {
    ASSERT_TRUE(start_cloud());
    auto person = seed_journey("en-US");
    ASSERT_TRUE(person);
    ASSERT_TRUE(launch_signed_in(person->email, "en-US"));
    // `this->` is required: the new local already hides the member function of the same name
    // within its own initializer.
    Program& program = this->program();

    navigate(program, "/journeys/" + person->journey_id);
    // This wait has to come first, because the EXPECT_EQ checks below read the page once and do
    // not wait. On a failure the message carries the first 800 characters of the page, or null if
    // even that cannot be read.
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=journey-detail]')", 30000))
        << program.evaluate("document.body.innerText.slice(0, 800)").value_or(Json()) << program.error_output();
    // With `?.` a missing element gives undefined, so the comparison fails instead of the script
    // throwing.
    EXPECT_EQ(program.evaluate("document.querySelector('[data-testid=page-title]')?.textContent"),
              Json("Run a half marathon"));
    EXPECT_EQ(program.evaluate("document.querySelector('[data-testid=journey-theme]')?.dataset.theme"),
              Json("fitness"));
    // "Build a base" and "Add distance": a stage seeded without tasks is counted too.
    EXPECT_EQ(program.evaluate("document.querySelectorAll('[data-testid=stage-item]').length"), Json(2));
    EXPECT_TRUE(page_true(
        program,
        "document.querySelector('[data-testid=checkin-tasks]')?.textContent.includes('Weekly long-run check-in')",
        5000));
    // `!!` turns the element into a plain true or false that can be compared as Json.
    EXPECT_EQ(program.evaluate("!!document.getElementById('journeyAiFabDesktop')"), Json(true));

    // Pausing reaches the service and the badge follows.
    program.evaluate("document.querySelector('[data-testid=journey-toggle]').click(); true");
    // The comparison is exact, so the badge may hold nothing but this word, in the English the
    // account was seeded with.
    EXPECT_TRUE(
        page_true(program, "document.querySelector('[data-testid=journey-status]')?.textContent === 'Paused'", 15000))
        << program.error_output();
}

TEST_F(JourneysInWindow, WeeklyReviewShowsItsCardsAndTheJourneyTab) {
    ASSERT_TRUE(start_cloud());
    auto person = seed_journey("en-US");
    ASSERT_TRUE(person);
    ASSERT_TRUE(launch_signed_in(person->email, "en-US"));
    Program& program = this->program();

    navigate(program, "/review/");
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=review-overview]')", 30000))
        << program.evaluate("document.body.innerText.slice(0, 800)").value_or(Json()) << program.error_output();
    // Each card is looked up once, without a further wait. A missing one is named by its id and
    // the rest are still checked.
    for (const char* id : {"focus-trend", "strategy-card", "trait-radar", "stuck-reasons", "highlights",
                           "companion-sessions", "achievements"})
        EXPECT_EQ(program.evaluate(std::string("!!document.querySelector('[data-testid=") + id + "]')"), Json(true))
            << id;
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=tab-journeys]')", 10000));
    // click() itself returns undefined; the trailing `true` gives the script a plain value to
    // answer with.
    program.evaluate("document.querySelector('[data-testid=tab-journeys]').click(); true");
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=journey-review]')", 10000));
    // The journey choice opens on the layer: its options in a list box beside it, the journey
    // among them, and nothing on the page outside the layer's fence.
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=journey-select]')", 10000));
    program.evaluate("document.querySelector('[data-testid=journey-select]').click(); true");
    EXPECT_TRUE(page_true(program,
                          "[...document.querySelectorAll('[data-layer-id=review-journey-select] [role=option]')]"
                          ".map(o => o.textContent).includes('Run a half marathon')",
                          5000))
        << program.error_output();
    // Asked while the list box is still open, as a closed layer would leave nothing to examine.
    EXPECT_EQ(unfenced_overlays(program), Json::array());
}

// The journey review's counts in the forms of the language: the seeded journey has one active
// stage, no journey at high risk and one check-in waiting, with no record yet (0 days).
TEST_F(JourneysInWindow, TheJourneyReviewsCountsTakeTheirLanguagesForms) {
    ASSERT_TRUE(start_cloud());
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"en-US",
         {"1 stage", "0 journeys", "1 check-in is waiting and the last record was 0 days ago.",
          "Build a base has 1 check-in waiting."}},
        {"fr-FR",
         {"1 étape", "0 parcours", "1 point d'étape attend et le dernier suivi date de 0 jour.",
          "Build a base a 1 point d'étape en attente."}},
    };
    // Each text as a whole: followed by a blank, so "1 stage" is not found in "1 stages".
    for (const auto& [locale, texts] : cases) {
        // Each language gets its own account, while the cloud service started above serves both
        // rounds.
        auto person = seed_journey(locale);
        ASSERT_TRUE(person);
        next_run();
        ASSERT_TRUE(launch_signed_in(person->email, locale)) << locale;
        Program& program = this->program();
        navigate(program, "/review/");
        ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=tab-journeys]')", 30000)) << locale;
        program.evaluate("document.querySelector('[data-testid=tab-journeys]').click(); true");
        // Waits for an actual alert entry, not just the panel, since one of the expected sentences
        // is about a waiting check-in.
        ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=journey-alerts] li')", 30000)) << locale;
        // Runs of white space become one blank, so a count and its noun on separate lines,
        // "1\nstage", read as "1 stage". In JavaScript `\s` also matches the no-break space.
        const std::string shown =
            "document.querySelector('[data-testid=journey-review]').innerText.replace(/\\s+/g, ' ')";
        // concat(' ') adds a blank at the very end, without which a text standing last in the
        // review could not match. js_string quotes the text for the script, as the French ones
        // contain apostrophes.
        for (const std::string& text : texts)
            EXPECT_TRUE(page_true(program, shown + ".concat(' ').includes(" + js_string(text + " ") + ")", 10000))
                << locale << ": " << text << "\n"
                << program.evaluate(shown).value_or(Json());
    }
}

TEST_F(JourneysInWindow, LooksFinishedInEveryLanguage) {
    // Checked before anything starts, so a run without the folder costs no service and no launch.
    const std::string folder = screenshot_folder();
    if (folder.empty()) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    ASSERT_TRUE(start_cloud());
    // Each locale is paired with the text its Today page must show before any picture is taken.
    const std::vector<std::pair<std::string, std::string>> locales = {
        {"en-US", "Next step"}, {"zh-CN", "下一步"}, {"fr-FR", "Prochaine étape"}, {"es-ES", "Siguiente paso"}};
    for (const auto& [locale, next_step] : locales) {
        auto person = seed_journey(locale);
        ASSERT_TRUE(person);
        next_run();
        ASSERT_TRUE(launch_signed_in(person->email, locale)) << locale;
        Program& program = this->program();
        // Today adopts the stored language first; the pages opened after it keep it.
        ASSERT_TRUE(page_true(
            program, "document.querySelector('[data-testid=mode-default]')?.textContent === " + js_string(next_step),
            30000))
            << locale;
        // The last two share a path and differ only in the tab clicked before the picture, so the
        // name, not the path, tells them apart.
        const std::vector<std::pair<std::string, std::string>> pages = {
            {"journey", "/journeys/" + person->journey_id},
            {"review", "/review/"},
            {"review-journeys", "/review/"},
        };
        for (const auto& [name, path] : pages) {
            navigate(program, path);
            const std::string ready = name == "journey" ? "journey-detail" : "review-overview";
            ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=" + ready + "]')", 30000))
                << name << " " << locale;
            // Without the tab, `continue` leaves out this page's pictures and the test goes on to
            // the next language.
            if (name == "review-journeys") {
                // The journeys tab shows only when the service reports journey data.
                if (!page_true(program, "!!document.querySelector('[data-testid=tab-journeys]')", 10000)) continue;
                program.evaluate("document.querySelector('[data-testid=tab-journeys]').click(); true");
                ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=journey-review]')", 10000));
            }
            for (auto [width, height] : kShotSizes)
                ASSERT_TRUE(shoot(program, width, height, shot_path(folder, name, locale, width, height)));
            // Drops the emulated screen size, so the next page opens at the window's own size and
            // not at that of the last picture.
            program.devtools("Emulation.clearDeviceMetricsOverride", Json::object());
        }
    }
}
