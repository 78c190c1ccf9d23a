#include "plugins/calendar-mirror/access_requests.h"

namespace norvanta::calendar_mirror {

struct AccessRequests::Waiting {
    std::mutex mutex;
    std::vector<framework::ModuleResponder> calls;  // not empty while a request is under way
};

AccessRequests::AccessRequests() : waiting_(std::make_shared<Waiting>()) {}

void AccessRequests::request(const plugins::ModuleRunner& runner, std::function<Reply()> ask,
                             framework::ModuleResponder respond) {
    {
        std::lock_guard guard(waiting_->mutex);
        waiting_->calls.push_back(std::move(respond));
        if (waiting_->calls.size() > 1) return;
    }
    auto answer_all = [waiting = waiting_](const Reply& reply) {
        std::vector<framework::ModuleResponder> calls;
        {
            std::lock_guard guard(waiting->mutex);
            calls.swap(waiting->calls);
        }
        for (auto& call : calls) call(reply);
    };
    runner.run([ask = std::move(ask), answer_all] { answer_all(ask()); }, answer_all);
}

}  // namespace norvanta::calendar_mirror
