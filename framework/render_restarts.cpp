#include "framework/render_restarts.h"

namespace norvanta::framework {

AfterRenderEnd after_render_end(RenderEnds& ends, RenderClock::time_point now) {
    while (!ends.times.empty() && now - ends.times.front() >= kRenderRestartSpan) ends.times.pop_front();
    ends.times.push_back(now);
    return int(ends.times.size()) > kRenderRestartLimit ? AfterRenderEnd::ShowErrorPage : AfterRenderEnd::LoadAgain;
}

}  // namespace norvanta::framework
