/*
 * Checks how accelerators are normalised, how hotkey ids are derived from a keyed hash, and how
 * the four hotkey commands behave together. The plain functions are run over tables of inputs and
 * expected results. The commands go through a FakeHost, whose state holds the records and whose
 * event list shows what a dispatch sent out. Each command test builds its own host, so no record
 * carries over to another test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "agent/desktop/hotkeys.h"
#include "agent/desktop/siphash.h"
#include "agent/desktop/commands.h"
#include "test_support/fake_host.h"

namespace norvanta {
namespace {

// The text is split at "+", each part loses its surrounding white space, and empty parts are
// dropped. Case and order of the parts are kept, so "ctrl+k" and "Ctrl+K" remain different
// accelerators.
TEST(Accelerators, Normalisation) {
    struct Case {
        const char* given;
        const char* normalised;
    };
    // White space includes Unicode spaces such as U+3000 and U+00A0, but not the zero-width
    // U+200B, which stays in the result. Input made only of separators and spaces ends up empty.
    const Case cases[] = {
        {" Ctrl + Shift + K ", "Ctrl+Shift+K"},
        {"Ctrl++Shift\t+\nK", "Ctrl+Shift+K"},
        {"Ctrl++", "Ctrl"},
        {"\u3000Alt\u00a0+\u2003F4\u2029", "Alt+F4"},
        {"ctrl+k", "ctrl+k"},
        {"K+Ctrl", "K+Ctrl"},
        {"Ctrl+\u200bK", "Ctrl+\u200bK"},
        {"", ""},
        {"   ", ""},
        {" + +\t+ ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_accelerator(c.given), c.normalised) << c.given;
}

TEST(SipHash, PublishedVectors) {
    std::string bytes;
    // Byte i has the value i, so each test input is a prefix of this string.
    for (int i = 0; i < 64; ++i) bytes += static_cast<char>(i);
    // SipHash-1-3 with zero keys over 00 01 02 ... (reference implementation).
    const std::pair<int, std::uint64_t> sip13[] = {{0, 0xd1fba762150c532cULL},  {1, 0x68a914128e01e473ULL},
                                                   {7, 0x2f098ab0c751325aULL},  {8, 0xead411e67ebe2eeaULL},
                                                   {15, 0xf30eb725bb91c9eaULL}, {16, 0x8972188433a5c5b7ULL}};
    // The lengths sit on both sides of the 8-byte word: 7 is all tail, 8 is one whole word with an
    // empty tail, and 15 is one word plus a tail of 7.
    for (auto [length, expected] : sip13) EXPECT_EQ(siphash13_zero_key(bytes.substr(0, length)), expected) << length;
    // SipHash-2-4 with the key 00 01 ... 0f, from the SipHash paper.
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    // The key bytes are read lowest first, so 00 01 ... 07 becomes 0x0706050403020100.
    EXPECT_EQ(siphash(2, 4, k0, k1, ""), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ(siphash(2, 4, k0, k1, bytes.substr(0, 15)), 0xa129ca6149be45e5ULL);
    EXPECT_EQ(siphash(2, 4, k0, k1, bytes.substr(0, 63)), 0x958a324ceb064572ULL);
}

TEST(HotkeyIds, HashOfAcceleratorAndTimeWithTerminator) {
    // The hashed text is the accelerator, a colon, the time in decimal milliseconds and one
    // closing 0xFF byte.
    std::string text = std::string("Ctrl+K:1700000000000") + '\xFF';
    // Sixteen hex digits and the terminating NUL. The format pads with zeros, so a small hash does
    // not shorten the id.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(siphash13_zero_key(text)));
    EXPECT_EQ(local_hotkey_id("Ctrl+K", 1700000000000ULL), std::string("local-") + hex);
    const std::regex shape("local-[0-9a-f]{16}");
    // The smallest and largest 64-bit times must give the same shape of id as an ordinary one.
    for (std::uint64_t millis : {0ULL, 1ULL, 1700000000000ULL, 18446744073709551615ULL})
        EXPECT_TRUE(std::regex_match(local_hotkey_id("A", millis), shape));
    EXPECT_NE(local_hotkey_id("A", 1), local_hotkey_id("A", 2));
}

TEST(HotkeyCommands, RegisterListDispatchUnregister) {
    testing_support::FakeHost host(register_desktop_commands);
    Reply first = host.call("register_local_hotkey", {{"accelerator", " Ctrl + Shift + K "}});
    ASSERT_TRUE(first.ok) << first.json;
    Json record = Json::parse(first.json);
    // The raw reply is compared because its member order matters, and parsing into Json does not
    // keep that order.
    EXPECT_EQ(first.json.rfind("{\"id\":\"local-", 0), 0u);
    // A description or action that was not given appears as null and is not left out.
    EXPECT_NE(first.json.find(R"(,"accelerator":"Ctrl+Shift+K","description":null,"action":null,"created_at":")"),
              std::string::npos);
    // Six characters of "local-" and sixteen hex digits.
    EXPECT_EQ(record["id"].get<std::string>().size(), 22u);

    // Registered again a little later: a second record, dispatched oldest first in one event.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    Reply second =
        host.call("register_local_hotkey", {{"accelerator", "Ctrl+Shift+K"}, {"description", ""}, {"action", "open"}});
    Json second_record = Json::parse(second.json);
    EXPECT_NE(second_record["id"], record["id"]);
    // An empty description is kept as given and not turned into null.
    EXPECT_EQ(second_record["description"], "");

    // Matching is case-sensitive, and a dispatch without a match emits no event.
    Reply none = host.call("dispatch_local_hotkey", {{"accelerator", "ctrl+shift+k"}});
    EXPECT_EQ(none.json, "[]");
    EXPECT_TRUE(host.events.empty());
    // " + " normalises to nothing. Dispatch answers that with an empty list, whereas registering
    // it is an error.
    Reply empty = host.call("dispatch_local_hotkey", {{"accelerator", " + "}});
    EXPECT_EQ(empty.json, "[]");

    // Dispatch normalises its argument too, so this spelling finds both records stored as
    // Ctrl+Shift+K.
    Reply hit = host.call("dispatch_local_hotkey", {{"accelerator", "Ctrl ++ Shift+K"}});
    Json matched = Json::parse(hit.json);
    ASSERT_EQ(matched.size(), 2u);
    EXPECT_EQ(matched[0]["id"], record["id"]);
    EXPECT_EQ(matched[1]["id"], second_record["id"]);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].first, "norvanta://local-hotkey");
    // Listeners receive exactly the text that the caller gets as its reply.
    EXPECT_EQ(host.events[0].second, hit.json);

    // The list repeats the text of the register replies, in the order of registration.
    EXPECT_EQ(host.call("list_local_hotkeys", Json::object()).json, "[" + first.json + "," + second.json + "]");
    EXPECT_EQ(host.call("unregister_local_hotkey", {{"hotkeyId", record["id"]}}).json,
              R"({"hotkey_id":")" + record["id"].get<std::string>() + R"(","ok":true,"removed":true})");
    // An unknown id is not an error: ok stays true and removed tells that nothing matched.
    EXPECT_EQ(host.call("unregister_local_hotkey", {{"hotkeyId", "local-0"}}).json,
              R"({"hotkey_id":"local-0","ok":true,"removed":false})");
    EXPECT_EQ(host.call("list_local_hotkeys", Json::object()).json, "[" + second.json + "]");
}

TEST(HotkeyCommands, RecordsWithOneIdAreRemovedTogether) {
    testing_support::FakeHost host(register_desktop_commands);
    LocalHotkey twin{"local-00000000000000aa", "A", std::nullopt, std::nullopt, "1"};
    // Written straight into the state, because going through the command would need two
    // registrations to land on the same id.
    host.app_state.local_hotkeys.with([&](auto& list) {
        list = {twin, twin};
        return 0;
    });
    EXPECT_EQ(host.call("unregister_local_hotkey", {{"hotkeyId", twin.id}}).json,
              R"({"hotkey_id":"local-00000000000000aa","ok":true,"removed":true})");
    EXPECT_EQ(host.call("list_local_hotkeys", Json::object()).json, "[]");
}

TEST(HotkeyCommands, Failures) {
    testing_support::FakeHost host(register_desktop_commands);
    for (const char* accelerator : {"", "  ", "+ +"}) {
        Reply refused = host.call("register_local_hotkey", {{"accelerator", accelerator}});
        EXPECT_EQ(refused.json, "\"hotkey_accelerator_required\"");
    }
    EXPECT_EQ(host.call("register_local_hotkey", {{"accelerator", "A"}, {"action", 5}}).json,
              json_string_literal("invalid args `action` for command `register_local_hotkey`: invalid type: "
                                  "integer `5`, expected a string"));
    // None of the refused registrations above, including the one with an action of the wrong type,
    // left a record behind.
    EXPECT_EQ(host.call("list_local_hotkeys", Json::object()).json, "[]");

    host.app_state.local_hotkeys.poison_for_test();
    for (const char* command :
         {"register_local_hotkey", "list_local_hotkeys", "unregister_local_hotkey", "dispatch_local_hotkey"}) {
        // One argument object serves all four commands; members that a command does not use do not
        // keep it from reaching the state.
        Reply reply = host.call(command, {{"accelerator", "A"}, {"hotkeyId", "x"}});
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.json, "\"hotkey_state_poisoned\"") << command;
    }
}

}  // namespace
}  // namespace norvanta
