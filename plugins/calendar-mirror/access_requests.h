// Calendar-access requests that come while one is being answered (its consent prompt is open)
// take that one's answer: one worker asks and waits for the person, the others hold no thread,
// so the rest of the program keeps its workers however often the page asks.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/command.h"
#include "framework/module.h"
#include "plugins/common/module_runner.h"

namespace norvanta::calendar_mirror {

class AccessRequests {
public:
    AccessRequests();
    // Answers `respond` with the answer of the request under way, or starts one: `ask` on a
    // worker of `runner`, whose answer goes to every request that came meanwhile.
    void request(const plugins::ModuleRunner& runner, std::function<Reply()> ask, framework::ModuleResponder respond);

    struct Waiting;

private:
    std::shared_ptr<Waiting> waiting_;
};

}  // namespace norvanta::calendar_mirror
