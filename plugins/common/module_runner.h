// Where a native module runs its command bodies: the application's worker pools once the
// application has started the module, pools of the module's own before (tests that call a
// module without an application). Bodies may block (a permission request waits for the user):
// never on the GUI thread.
#pragma once

#include <atomic>
#include <functional>

#include "core/command.h"

namespace norvanta::framework {
class App;
class WorkPool;
}  // namespace norvanta::framework

namespace norvanta::plugins {

class ModuleRunner {
public:
    // The module's start hook: from now on bodies run on `app`'s pools.
    bool attach(framework::App& app);
    // Runs `work` on a worker thread; when the system refuses the thread, `work` is dropped and
    // `respond` gets the module's "failed" error with the reason.
    void run(std::function<void()> work, const std::function<void(Reply)>& respond) const;
    // As `run`, but one after another in call order, on one worker of the module's own: work that
    // must not overlap holds one thread however much of it is queued.
    void run_in_order(std::function<void()> work, const std::function<void(Reply)>& respond) const;

private:
    std::atomic<framework::WorkPool*> pool_{nullptr};
    std::atomic<framework::WorkPool*> ordered_{nullptr};
};

}  // namespace norvanta::plugins
