/*
 * Hands command bodies to worker pools and turns a refused start into a rejected reply. Until
 * `attach` has stored the application's pools, both pointers are null and work goes to two
 * fallback pools that all runners in the process share. The ordered pools have a single worker,
 * which is what keeps their work from overlapping.
 */
#include "plugins/common/module_runner.h"

#include <chrono>

#include "framework/app.h"
#include "framework/work_pool.h"
#include "plugins/common/error.h"

namespace norvanta::plugins {

namespace {

// Kept to the end: their threads may still run.
framework::WorkPool& unattached_pool() {
    static auto* pool = new framework::WorkPool(8);
    return *pool;
}

framework::WorkPool& unattached_ordered_pool() {
    static auto* pool = new framework::WorkPool(1);
    return *pool;
}

// On a refused start `respond` runs right here, on the caller's thread, before the call returns.
void start_on(framework::WorkPool& pool, std::function<void()> work, const std::function<void(Reply)>& respond) {
    Status started = pool.start(std::move(work));
    if (!started) respond(reject_with_error(plugin_error("failed", started.error())));
}

}  // namespace

bool ModuleRunner::attach(framework::App& app) {
    pool_.store(&app.pool());
    ordered_.store(&app.add_pool(1, std::chrono::seconds(30)));
    return true;
}

void ModuleRunner::run(std::function<void()> work, const std::function<void(Reply)>& respond) const {
    framework::WorkPool* pool = pool_.load();
    start_on(pool ? *pool : unattached_pool(), std::move(work), respond);
}

void ModuleRunner::run_in_order(std::function<void()> work, const std::function<void(Reply)>& respond) const {
    framework::WorkPool* pool = ordered_.load();
    start_on(pool ? *pool : unattached_ordered_pool(), std::move(work), respond);
}

}  // namespace norvanta::plugins
