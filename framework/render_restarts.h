// When the render process of a window's page ends (a crash, a kill, no memory left), the window
// loads the page again; a page that keeps ending its renderer would do so without end, so after
// `kRenderRestartLimit` restarts within `kRenderRestartSpan` the window shows a plain error page
// instead.
#pragma once

#include <chrono>
#include <deque>

namespace norvanta::framework {

using RenderClock = std::chrono::steady_clock;

inline constexpr int kRenderRestartLimit = 3;
inline constexpr std::chrono::seconds kRenderRestartSpan{300};

enum class AfterRenderEnd { LoadAgain, ShowErrorPage };

// The ends of one window's render process within the span, oldest first.
struct RenderEnds {
    std::deque<RenderClock::time_point> times;
};

// Records an end at `now` (ends older than the span are forgotten) and tells what the window does.
AfterRenderEnd after_render_end(RenderEnds& ends, RenderClock::time_point now);

}  // namespace norvanta::framework
