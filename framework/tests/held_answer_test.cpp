#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/bridge.h"

using namespace norvanta::framework;
using namespace std::chrono_literals;

// A call's answer goes out once: either kept for the call's own return value, or (refused
// here) left to the later reply. Never both, never neither.
TEST(HeldAnswer, KeepsAnAnswerOnlyWhileTheCallIsBeingTaken) {
    HeldAnswer before;
    EXPECT_TRUE(before.keep(true, "1"));
    EXPECT_FALSE(before.keep(false, "2")) << "a second answer was kept";
    EXPECT_TRUE(before.close(0us));
    EXPECT_TRUE(before.ok());
    EXPECT_EQ(before.json(), "1");

    HeldAnswer after;
    EXPECT_FALSE(after.close(0us));
    EXPECT_FALSE(after.keep(true, "late")) << "an answer was kept after the call's value had gone";
}

TEST(HeldAnswer, AnAnswerFromAnotherThreadIsEitherKeptOrLeftToTheReply) {
    // Whether the worker's answer arrives within the wait depends on the machine; what must hold
    // every time is that the waiting side and the answering side agree on where it went.
    for (auto wait : {0us, 50us, 250us, 20000us}) {
        for (int round = 0; round < 50; ++round) {
            HeldAnswer held;
            bool kept = false;
            std::thread worker([&] { kept = held.keep(false, "\"refused\""); });
            const bool taken = held.close(wait);
            worker.join();
            EXPECT_EQ(taken, kept) << "wait " << wait.count() << " us, round " << round;
            if (taken) {
                EXPECT_FALSE(held.ok());
                EXPECT_EQ(held.json(), "\"refused\"");
            }
        }
    }
}
