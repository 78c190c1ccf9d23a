// Where a native module runs its command bodies: the application's thread pool once the
// application has started the module, the process's shared pool before (tests that call a
// module without an application). Bodies may block (a permission request waits for the user):
// never on the GUI thread.
#pragma once

#include <QThreadPool>
#include <atomic>
#include <functional>

namespace norvanta::framework {
class App;
}

namespace norvanta::plugins {

class ModuleRunner {
public:
    // The module's start hook: from now on bodies run on `app`'s pool.
    bool attach(framework::App& app);
    void run(std::function<void()> work) const;

private:
    std::atomic<QThreadPool*> pool_{nullptr};
};

}  // namespace norvanta::plugins
