// Where a native module runs its command bodies: the application's worker pool once the
// application has started the module, a pool of the module's own before (tests that call a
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
    // The module's start hook: from now on bodies run on `app`'s pool.
    bool attach(framework::App& app);
    // Runs `work` on a worker thread; when the system refuses the thread, `work` is dropped and
    // `respond` gets the module's "failed" error with the reason.
    void run(std::function<void()> work, const std::function<void(Reply)>& respond) const;

private:
    std::atomic<framework::WorkPool*> pool_{nullptr};
};

}  // namespace norvanta::plugins
