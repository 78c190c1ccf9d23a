#include "plugins/common/module_runner.h"

#include "framework/app.h"
#include "framework/work_pool.h"
#include "plugins/common/error.h"

namespace norvanta::plugins {

namespace {

framework::WorkPool& unattached_pool() {
    static auto* pool = new framework::WorkPool(8);  // kept to the end: its threads may still run
    return *pool;
}

}  // namespace

bool ModuleRunner::attach(framework::App& app) {
    pool_.store(&app.pool());
    return true;
}

void ModuleRunner::run(std::function<void()> work, const std::function<void(Reply)>& respond) const {
    framework::WorkPool* pool = pool_.load();
    Status started = (pool ? *pool : unattached_pool()).start(std::move(work));
    if (!started) respond(reject_with_error(plugin_error("failed", started.error())));
}

}  // namespace norvanta::plugins
