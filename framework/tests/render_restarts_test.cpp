#include <gtest/gtest.h>

#include <vector>

#include "framework/render_restarts.h"

using namespace norvanta::framework;
using std::chrono::seconds;

TEST(RenderRestarts, ThePageLoadsAgainUntilItEndsTooOftenWithinTheSpan) {
    struct Case {
        const char* name;
        std::vector<int> ends;  // seconds after the start
        AfterRenderEnd last;
    };
    const Case cases[] = {
        {"a first end", {0}, AfterRenderEnd::LoadAgain},
        {"the limit at once", {0, 1, 2}, AfterRenderEnd::LoadAgain},
        {"one past the limit at once", {0, 1, 2, 3}, AfterRenderEnd::ShowErrorPage},
        {"one past the limit within the span", {0, 100, 200, 299}, AfterRenderEnd::ShowErrorPage},
        {"the oldest just out of the span", {0, 100, 200, 300}, AfterRenderEnd::LoadAgain},
        {"ends spread over hours", {0, 400, 800, 1200, 1600, 2000}, AfterRenderEnd::LoadAgain},
        {"a burst after quiet hours", {0, 5000, 5001, 5002, 5003}, AfterRenderEnd::ShowErrorPage},
    };
    for (const Case& c : cases) {
        RenderEnds ends;
        const RenderClock::time_point start{};
        AfterRenderEnd last = AfterRenderEnd::LoadAgain;
        for (int at : c.ends) last = after_render_end(ends, start + seconds(at));
        EXPECT_EQ(last, c.last) << c.name;
        EXPECT_LE(ends.times.size(), std::size_t(kRenderRestartLimit + 1)) << c.name;
    }
}

TEST(RenderRestarts, AfterTheErrorPageLaterEndsStayOnItWhileTheSpanHoldsThem) {
    RenderEnds ends;
    const RenderClock::time_point start{};
    for (int at : {0, 1, 2, 3}) after_render_end(ends, start + seconds(at));
    EXPECT_EQ(after_render_end(ends, start + seconds(10)), AfterRenderEnd::ShowErrorPage);
    // Once the span holds no more than the limit, the page is loaded again.
    EXPECT_EQ(after_render_end(ends, start + seconds(400)), AfterRenderEnd::LoadAgain);
}
