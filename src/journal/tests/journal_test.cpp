// The journal: what is put stays on disk until its own value is confirmed, a file of one account
// never answers for another, and an unreadable file is set aside without losing the others.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "journal/entries.h"
#include "journal/store.h"

using namespace norvanta;
using namespace norvanta::journal;
namespace fs = std::filesystem;

// Gives each test its own new folder under /tmp, so that no test sees another's files.
class JournalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/journal-test-XXXXXX";
        root_ = ::mkdtemp(pattern);
        // Left uncreated on purpose of the tests: the store has to make it on the first save, and
        // one test puts a file in its place.
        folder_ = root_ + "/journal";
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string root_;
    std::string folder_;
};

namespace {

// Without a base the entry holds null there, as for a field the service has no copy of.
Entry typed(std::string text, Json base = Json()) { return Entry{Json(std::move(text)), std::move(base)}; }

}  // namespace

// The rules, as a table of steps on one journal.
TEST(JournalRules, PutAndConfirm) {
    // Each step works on the journal the steps before it left, so their order matters.
    struct Step {
        const char* what;
        const char* op;  // "put" or "confirm"
        const char* key;
        const char* value;
        bool removed;  // for "confirm"
        // Entries expected after the step, checked for a put as well as a confirm.
        std::size_t left;
    };
    const Step steps[] = {
        {"a typed title", "put", "task:1:title", "Call Mo", false, 1},
        {"a typed note", "put", "task:1:notes", "milk", false, 2},
        {"a newer value replaces", "put", "task:1:title", "Call Mom", false, 2},
        {"an older value confirmed keeps the newer", "confirm", "task:1:title", "Call Mo", false, 2},
        {"its own value confirmed goes", "confirm", "task:1:title", "Call Mom", true, 1},
        {"an unknown key confirms nothing", "confirm", "task:2:title", "x", false, 1},
        {"the other one goes on its own", "confirm", "task:1:notes", "milk", true, 0},
    };
    Journal journal{"acct", {}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (std::string(step.op) == "put") {
            put(journal, step.key, typed(step.value));
        } else {
            EXPECT_EQ(confirm(journal, step.key, Json(step.value)), step.removed);
        }
        EXPECT_EQ(journal.entries.size(), step.left);
    }
}

TEST(JournalRules, FilesAndKeys) {
    // The slashes and dots come out as 2f and 2e, so the id cannot climb out of the folder.
    EXPECT_EQ(file_name("ab/../c"), "61622f2e2e2f63.json");
    EXPECT_NE(file_name("a"), file_name("b"));
    EXPECT_FALSE(check_account(""));
    // One byte over the limit, the smallest length that is refused for being too long.
    EXPECT_FALSE(check_account(std::string(kMaxAccountLength + 1, 'a')));
    EXPECT_TRUE(check_key("checklist:today"));
    // The newline is 0x0a, below the first printable character, 0x20.
    EXPECT_FALSE(check_key("bad\nkey"));
    EXPECT_FALSE(check_key(""));
}

TEST(JournalRules, DecodeKeepsWhatItCanAndRefusesTheRest) {
    // One entry with a base and one without, so the round trip covers a null base too.
    Journal journal{"me", {{"task:1:title", typed("x", Json("old"))}, {"checklist:today", typed("line")}}};
    const std::string whole = encode(journal);
    auto back = decode(whole, "me");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entries, journal.entries);

    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    // Each text passes the checks before the one it is meant to fail: "[1]" parses but is no
    // object, and the other account's text has the right version. Half of a whole text lacks its
    // closing braces, so it does not parse.
    const Case cases[] = {
        {"torn", whole.substr(0, whole.size() / 2), "journal_unreadable: not a JSON object"},
        {"empty", "", "journal_unreadable: not a JSON object"},
        {"not an object", "[1]", "journal_unreadable: not a JSON object"},
        {"another version", R"({"version":9,"account":"me","entries":{}})", "journal_unreadable: unknown version"},
        {"another account", R"({"version":1,"account":"you","entries":{}})", "journal_other_account"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = decode(c.text, "me");
        ASSERT_FALSE(decoded);
        // The exact text is compared, so a refusal for the wrong reason fails the test as well.
        EXPECT_EQ(decoded.error(), c.error);
    }

    // One broken entry does not take the others with it.
    auto partly = decode(R"({"version":1,"account":"me","entries":{"a":{"value":"kept"},"b":7,"c":{}}})", "me");
    // "b" is not an object and "c" has no value, so both are skipped while the decode as a whole
    // succeeds.
    ASSERT_TRUE(partly);
    ASSERT_EQ(partly->entries.size(), 1u);
    EXPECT_EQ(partly->entries.at("a").value, Json("kept"));
}

TEST_F(JournalFiles, WhatIsPutIsOnDiskForTheNextStartUntilConfirmed) {
    {
        Store store(folder_);
        ASSERT_TRUE(store.put("me", "task:1:title", typed("Call Mom", Json("Call"))));
        // A million characters, to show that a long text comes back at its full length.
        ASSERT_TRUE(store.put("me", "checklist:today", typed(std::string(1'000'000, 'x'))));
    }
    // The first Store is gone and this one starts with no entries in memory, so what it reads can
    // only come from the file.
    Store again(folder_);  // a new start
    auto journal = again.read("me");
    ASSERT_TRUE(journal);
    ASSERT_EQ(journal->entries.size(), 2u);
    EXPECT_EQ(journal->entries.at("task:1:title"), typed("Call Mom", Json("Call")));
    EXPECT_EQ(journal->entries.at("checklist:today").value.get<std::string>().size(), 1'000'000u);

    struct stat file {};
    ASSERT_EQ(::stat(again.path_of("me").c_str(), &file), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(file.st_mode & 0777, 0600);
    struct stat folder {};
    ASSERT_EQ(::stat(folder_.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700);

    // "Call" is the entry's base, not its value, so confirming it removes nothing.
    EXPECT_EQ(*again.confirm("me", "task:1:title", Json("Call")), false);
    EXPECT_EQ(*again.confirm("me", "task:1:title", Json("Call Mom")), true);
    EXPECT_EQ(*again.confirm("me", "checklist:today", Json(std::string(1'000'000, 'x'))), true);
    // The confirm before this took out the last entry, and save then removes the file instead of
    // writing an empty journal.
    EXPECT_FALSE(fs::exists(again.path_of("me")));  // nothing waits: no file
}

TEST_F(JournalFiles, AccountsAreApart) {
    Store store(folder_);
    ASSERT_TRUE(store.put("me", "task:1:title", typed("mine")));
    ASSERT_TRUE(store.put("you", "task:1:title", typed("yours")));
    // Both accounts use the same key, so a shared file would show one value in place of the other.
    EXPECT_EQ(store.read("me")->entries.at("task:1:title").value, Json("mine"));
    EXPECT_EQ(store.read("you")->entries.at("task:1:title").value, Json("yours"));
    EXPECT_TRUE(store.read("nobody")->entries.empty());

    // A file copied under another account's name answers nothing for it.
    fs::copy_file(store.path_of("you"), store.path_of("third"));
    // The copy still names "you" inside, so decode refuses it for "third" and the read gives an
    // empty journal.
    EXPECT_TRUE(store.read("third")->entries.empty());
    // Setting the copy aside left the original in place.
    EXPECT_EQ(store.read("you")->entries.at("task:1:title").value, Json("yours"));
}

TEST_F(JournalFiles, ATornFileIsSetAsideAndTheOthersStay) {
    Store store(folder_);
    ASSERT_TRUE(store.put("me", "task:1:title", typed("mine")));
    ASSERT_TRUE(store.put("you", "task:1:title", typed("yours")));
    {
        // Truncating replaces the good file, and the block's end closes the stream, so the text is
        // on file before the read.
        std::ofstream torn(store.path_of("me"), std::ios::trunc);
        torn << R"({"version":1,"account":"me","entries":{"task:1:ti)";
    }
    auto journal = store.read("me");
    // The read itself succeeds: a torn file gives an empty journal, not a failure.
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->entries.empty());
    EXPECT_TRUE(fs::exists(store.path_of("me") + ".unreadable"));  // kept, not written over
    EXPECT_EQ(store.read("you")->entries.at("task:1:title").value, Json("yours"));
    ASSERT_TRUE(store.put("me", "task:2:title", typed("after")));
    // Only the new entry is there; nothing from the file set aside is merged back.
    EXPECT_EQ(store.read("me")->entries.size(), 1u);
}

TEST_F(JournalFiles, AFolderThatCannotBeWrittenIsAFailure) {
    {
        // Load finds no journal below a regular file and starts empty, so the failure comes from
        // save, when it tries to create the folder.
        std::ofstream blocker(folder_);  // a file where the folder should be
    }
    Store store(folder_);
    auto put = store.put("me", "task:1:title", typed("x"));
    ASSERT_FALSE(put);
    // rfind with position 0 tests for the prefix only, since the rest is the system's own wording.
    EXPECT_EQ(put.error().rfind("journal_write_failed: ", 0), 0u);
}
