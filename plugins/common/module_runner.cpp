#include "plugins/common/module_runner.h"

#include "framework/app.h"

namespace norvanta::plugins {

bool ModuleRunner::attach(framework::App& app) {
    pool_.store(&app.pool());
    return true;
}

void ModuleRunner::run(std::function<void()> work) const {
    QThreadPool* pool = pool_.load();
    (pool ? pool : QThreadPool::globalInstance())->start(std::move(work));
}

}  // namespace norvanta::plugins
