/*
 * Checks which skills a scan of the home folder finds and which runtime it reports for each. A
 * test creates a TempHome, writes skill folders, config.json and virtual environments into it, and
 * compares the scanned records, mostly as encoded text. scan_local_skills takes no path, so the
 * TempHome must exist before the scan and stay alive until it is done. Tests often add a file and
 * scan again in the same home, which relies on each scan reading the disk anew.
 */
#include <gtest/gtest.h>

#include "agent/skill_scan.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent;
using norvanta::agent::testing::TempHome;

namespace {

// Keeps three outcomes apart: the encoded runtime, "null" for a skill that has none, and "missing"
// for a skill not in the list. Without the last, a skill the scan overlooked could pass for one
// without a runtime.
std::string runtime_of(const std::vector<LocalCapabilitySummary>& list, const std::string& name) {
    for (const auto& record : list)
        if (record.name == name) return record.runtime ? decode::encode_text(*record.runtime) : "null";
    return "missing";
}

// The pointer refers into the given list, so it must not be used after that list is reassigned or
// destroyed; callers keep the scan result in a variable for this reason.
const LocalCapabilitySummary* find(const std::vector<LocalCapabilitySummary>& list, const std::string& name) {
    for (const auto& record : list)
        if (record.name == name) return &record;
    return nullptr;
}

// The whole encoded runtime of a skill that consists of instructions. It is compared as text, so a
// change to the members or their order in the encoding must be made here too.
const char* kKnowledge =
    R"({"kind":"knowledge","readiness":"ready","hasRunner":false,"requiresSetup":false,"environment":"instructions",)"
    R"("executable":null,"script":null,"requirements":null,"venvPath":null,"installedAt":null,"preparedAt":null,)"
    R"("lastError":null,"managedPythonError":null})";

// A missing skills folder, and a plain file in its place, both give an empty list and not an
// error.
TEST(SkillScan, NoSkillsFolderOrAPlainFile) {
    TempHome home;
    EXPECT_TRUE(scan_local_skills().empty());
    home.write("skills", "not a folder");
    EXPECT_TRUE(scan_local_skills().empty());
}

// The order is by byte value, so "Alpha" comes before "alpha" ('A' is 65, 'a' is 97). The two
// folders differ only in case, so this test needs a file system that tells them apart.
TEST(SkillScan, ListsFoldersWithSkillMdSortedByBytes) {
    TempHome home;
    home.write("skills/beta/SKILL.md", "b");
    home.write("skills/alpha/SKILL.md", "a");
    home.write("skills/Alpha/SKILL.md", "A");
    home.make_dir("skills/no-marker");
    home.write("skills/plain-file", "x");
    // SKILL.md as a folder still marks a skill: the scan asks whether the name exists, not whether
    // it is a file. The folder without it and the plain file are left out.
    home.make_dir("skills/dir-marker/SKILL.md");
    auto list = scan_local_skills();
    std::vector<std::string> names;
    for (const auto& r : list) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta", "dir-marker"}));
    // With nothing configured, the label falls back to the folder's name, the skill counts as
    // enabled and its source is "managed".
    const auto* alpha = find(list, "alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(decode::encode_text(*alpha),
              std::string(R"({"name":"alpha","label":"alpha","description":null,"enabled":true,"source":"managed",)"
                          R"("slug":null,"owner":null,"version":null,"moderation":null,"installed_at":null,)"
                          R"("runner":null,"runtime":)") +
                  kKnowledge + "}");
}

// One extra entry decides whether a skill is instructions or code. Extensions match in any letter
// case, so Main.PY is code and README.MD is not. A folder such as dist counts by its name even
// when empty. Names starting with a dot are not all treated alike: .git is ignored, while .venv is
// a sign of code.
TEST(SkillScan, InstructionsOnlyOrCode) {
    TempHome home;
    struct Case {
        const char* extra;  // a file (or a folder when it ends with '/') beside SKILL.md
        bool knowledge;
    } cases[] = {
        {"references/notes.md", true},
        {"README.MD", true},
        {"Main.PY", false},
        {"tool.SH", false},
        {"Cargo.toml", false},
        {"dist/", false},
        {"assets/", true},
        {".DS_Store", true},
        {".git/", true},
        {".venv/", false},
        {"node_modules/", false},
        {"lib.so", false},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each case gets its own folder, s0, s1 and so on, so what earlier cases left in the
        // shared home does not affect its result.
        const std::string name = "s" + std::to_string(i++);
        home.write("skills/" + name + "/SKILL.md", "x");
        std::string extra = c.extra;
        if (extra.back() == '/') home.make_dir("skills/" + name + "/" + extra);
        else home.write("skills/" + name + "/" + extra, "x");
        // Code with no known way to run it has no runtime at all, hence "null" and not some other
        // kind.
        EXPECT_EQ(runtime_of(scan_local_skills(), name), c.knowledge ? kKnowledge : "null") << c.extra;
    }
}

// Follows one skill through its states as files appear. A single script alone gives "installed",
// requirements turn that into "needs_setup", and a virtual environment makes it "ready".
TEST(SkillScan, PythonScripts) {
    TempHome home;
    home.write("skills/py/SKILL.md", "x");
    home.write("skills/py/scripts/run.py", "print(1)");
    EXPECT_EQ(runtime_of(scan_local_skills(), "py"),
              R"({"kind":"python","readiness":"installed","hasRunner":true,"requiresSetup":false,"environment":null,)"
              R"("executable":null,"script":"scripts/run.py","requirements":null,"venvPath":null,"installedAt":null,)"
              R"("preparedAt":null,"lastError":null,"managedPythonError":null})");

    // The requirements file sits beside the script in scripts, and its path is reported relative
    // to the skill's folder.
    home.write("skills/py/scripts/requirements.txt", "x");
    EXPECT_EQ(
        runtime_of(scan_local_skills(), "py"),
        R"({"kind":"python","readiness":"needs_setup","hasRunner":true,"requiresSetup":true,"environment":null,)"
        R"("executable":null,"script":"scripts/run.py","requirements":"scripts/requirements.txt","venvPath":null,)"
        R"("installedAt":null,"preparedAt":null,"lastError":null,"managedPythonError":null})");

    // An empty file is enough: the interpreter's presence is checked and it is not run.
    // requiresSetup stays true, since it tells that the skill needs an environment, while
    // readiness tells whether there is one.
    home.write("venvs/py/bin/python", "");
    EXPECT_EQ(runtime_of(scan_local_skills(), "py"),
              R"({"kind":"python","readiness":"ready","hasRunner":true,"requiresSetup":true,"environment":"venv",)"
              R"("executable":null,"script":"scripts/run.py","requirements":"scripts/requirements.txt","venvPath":")" +
                  home.path() +
                  R"(/venvs/py","installedAt":null,"preparedAt":null,"lastError":null,)"
                  R"("managedPythonError":null})");

    // A second skill with the same script but a configured runner command is "ready" without an
    // environment of its own. The executable is the whole command text, arguments included, and
    // the entry's installed_at appears as the runtime's installedAt.
    home.write("skills/cmd/SKILL.md", "x");
    home.write("skills/cmd/scripts/run.py", "x");
    home.write("config.json",
               R"({"skills":{"entries":{"cmd":{"runner":{"command":"python3 run.py"},"installed_at":"2024"}}}})");
    EXPECT_EQ(runtime_of(scan_local_skills(), "cmd"),
              R"({"kind":"python","readiness":"ready","hasRunner":true,"requiresSetup":false,"environment":"system",)"
              R"("executable":"python3 run.py","script":"scripts/run.py","requirements":null,"venvPath":null,)"
              R"("installedAt":"2024","preparedAt":null,"lastError":null,"managedPythonError":null})");
}

// A script is reported when there is exactly one to choose. RUN.PY counts and keeps its spelling;
// a file named just .py and a folder named x.py do not count.
TEST(SkillScan, ScriptCounting) {
    TempHome home;
    home.write("skills/two/SKILL.md", "x");
    home.write("skills/two/scripts/a.py", "x");
    home.write("skills/two/scripts/b.py", "x");
    home.write("skills/upper/SKILL.md", "x");
    home.write("skills/upper/scripts/RUN.PY", "x");
    home.write("skills/odd/SKILL.md", "x");
    home.write("skills/odd/scripts/.py", "x");
    home.make_dir("skills/odd/scripts/x.py");
    auto list = scan_local_skills();
    EXPECT_EQ(runtime_of(list, "two"), "null");  // two scripts and a code folder
    EXPECT_NE(runtime_of(list, "upper").find(R"("script":"scripts/RUN.PY")"), std::string::npos);
    EXPECT_EQ(runtime_of(list, "odd"), "null");  // no script; "scripts" is a code folder

    // A configured runner gives the skill a runtime although its two scripts leave none to choose:
    // script stays null, the kind is "command" and the environment "custom".
    home.write("config.json", R"({"skills":{"entries":{"two":{"runner":{"command":"go"}}}}})");
    EXPECT_EQ(runtime_of(scan_local_skills(), "two"),
              R"({"kind":"command","readiness":"ready","hasRunner":true,"requiresSetup":false,"environment":"custom",)"
              R"("executable":"go","script":null,"requirements":null,"venvPath":null,"installedAt":null,)"
              R"("preparedAt":null,"lastError":null,"managedPythonError":null})");
}

// Each of these skills has nothing but SKILL.md, so any difference from plain instructions comes
// from config.json or, later, from a virtual environment.
TEST(SkillScan, ConfiguredRuntimeAndSettings) {
    TempHome home;
    for (const char* name : {"p", "q", "c", "bad", "labels"})
        home.write(std::string("skills/") + name + "/SKILL.md", "x");
    // For p no readiness is given, so requiresSetup leads to "needs_setup", and the entry's
    // installed_at fills installedAt with i1. For c the runtime's own installedAt, "own", wins
    // over the entry's i2.
    home.write("config.json", R"({"skills":{"entries":{
        "p":{"runtime":{"kind":"python","requiresSetup":true},"installed_at":"i1"},
        "q":{"runtime":{"kind":"python","requiresSetup":true,"environment":"system","readiness":"installed"}},
        "c":{"runtime":{"kind":"command","readiness":"needs_setup","installedAt":"own"},"installed_at":"i2"},
        "bad":{"runtime":{"hasRunner":"yes"},"enabled":"no","source":null},
        "labels":{"label":"","source":"","enabled":false,"description":"d","slug":"sl","owner":"o",
                  "version":"1","moderation":"m","runner":{"z":1,"command":7}}}}})");
    auto list = scan_local_skills();
    EXPECT_EQ(runtime_of(list, "p"),
              R"({"kind":"python","readiness":"needs_setup","hasRunner":false,"requiresSetup":true,"environment":null,)"
              R"("executable":null,"script":null,"requirements":null,"venvPath":null,"installedAt":"i1",)"
              R"("preparedAt":null,"lastError":null,"managedPythonError":null})");
    EXPECT_EQ(runtime_of(list, "c"),
              R"({"kind":"command","readiness":"needs_setup","hasRunner":false,"requiresSetup":false,)"
              R"("environment":null,"executable":null,"script":null,"requirements":null,"venvPath":null,)"
              R"("installedAt":"own","preparedAt":null,"lastError":null,"managedPythonError":null})");
    // A hasRunner that is not a boolean discards the configured runtime as a whole, and the skill
    // is judged by its files. Other settings of the wrong type fall back one by one: enabled "no"
    // becomes true, a null source becomes "managed".
    EXPECT_EQ(runtime_of(list, "bad"), kKnowledge);
    const auto* bad = find(list, "bad");
    EXPECT_TRUE(bad->enabled);
    EXPECT_EQ(bad->source, "managed");
    // Empty texts are real settings: label and source stay empty and do not get their defaults.
    // The runner is passed on as configured, but its command is the number 7 and not text, so it
    // yields no runtime.
    const auto* labels = find(list, "labels");
    EXPECT_EQ(decode::encode_text(*labels),
              std::string(R"({"name":"labels","label":"","description":"d","enabled":false,"source":"","slug":"sl",)"
                          R"("owner":"o","version":"1","moderation":"m","installed_at":null,)"
                          R"("runner":{"command":7,"z":1},"runtime":)") +
                  kKnowledge + "}");

    // Both environments become "ready", which overrides the "installed" configured for q, yet q
    // keeps its configured environment "system" while p, which names none, gets "venv".
    home.write("venvs/p/bin/python", "");
    home.write("venvs/q/bin/python", "");
    // Replaces the list, so the pointers bad and labels must not be used from here on.
    list = scan_local_skills();
    EXPECT_EQ(runtime_of(list, "p"),
              R"({"kind":"python","readiness":"ready","hasRunner":false,"requiresSetup":true,"environment":"venv",)"
              R"("executable":null,"script":null,"requirements":null,"venvPath":")" +
                  home.path() +
                  R"(/venvs/p","installedAt":"i1","preparedAt":null,"lastError":null,)"
                  R"("managedPythonError":null})");
    EXPECT_NE(runtime_of(list, "q").find(
                  R"("readiness":"ready","hasRunner":false,"requiresSetup":true,"environment":"system")"),
              std::string::npos);
}

// Text that is not JSON, an array where skills should be an object, and an entry that is a string
// each leave the skill listed with its defaults. A broken config must not hide skills.
TEST(SkillScan, MalformedConfigGivesDefaults) {
    TempHome home;
    home.write("skills/a/SKILL.md", "x");
    for (const char* config : {"not json", R"({"skills":[]})", R"({"skills":{"entries":{"a":"x"}}})"}) {
        home.write("config.json", config);
        auto list = scan_local_skills();
        // Stops the test if the list is empty, since the checks below read its first element.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].label, std::optional<std::string>("a"));
        EXPECT_TRUE(list[0].enabled);
        EXPECT_EQ(list[0].source, "managed");
    }
}

}  // namespace
