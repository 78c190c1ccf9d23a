#include "lib/agent_requests.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <vector>

#include "agent/service_call.h"

namespace norvanta {
namespace {

using agent::RpcExchange;
using agent::ServiceCall;

// Drives one call's exchanges: waits for each socket as its exchange asks, within its time
// limit, and ends with the answer or the hand-over to a worker. Deletes itself when done.
class CallDriver : public QObject {
public:
    using Answer = std::function<void(Reply)>;
    using StartAndSend = std::function<void(ServiceRequest)>;

    static void run(std::unique_ptr<ServiceCall> call, Answer answer, StartAndSend start_and_send) {
        auto* driver = new CallDriver(std::move(call), std::move(answer), std::move(start_and_send));
        driver->settle();
    }

private:
    // The notifiers and the time limit of one exchange under way (children of the driver).
    struct Watch {
        RpcExchange* exchange;
        QSocketNotifier* readable;
        QSocketNotifier* writable;
        QTimer* timer;
    };

    CallDriver(std::unique_ptr<ServiceCall> call, Answer answer, StartAndSend start_and_send)
        : QObject(QCoreApplication::instance()),
          call_(std::move(call)),
          answer_(std::move(answer)),
          start_and_send_(std::move(start_and_send)) {}

    // Goes on as far as the call can without waiting, then waits or ends.
    void settle() {
        for (;;) {
            bool ended_one = false;
            for (RpcExchange* exchange : call_->current()) {
                if (exchange->next() != RpcExchange::Next::Done) continue;
                // The notifiers go before the exchange closes its socket.
                forget(exchange);
                ended_one = true;
            }
            if (!ended_one) break;
            call_->advance();
        }
        if (call_->ended()) {
            while (!watches_.empty()) forget(watches_.front().exchange);
            if (auto answer = call_->take_answer()) answer_(std::move(*answer));
            else start_and_send_(call_->take_request());
            deleteLater();
            return;
        }
        for (RpcExchange* exchange : call_->current()) wait(*exchange);
    }

    void wait(RpcExchange& exchange) {
        Watch& watch = watch_of(exchange);
        const bool read = exchange.next() == RpcExchange::Next::Read;
        if (watch.readable->isEnabled() != read) watch.readable->setEnabled(read);
        if (watch.writable->isEnabled() == read) watch.writable->setEnabled(!read);
        watch.timer->start(exchange.limit());
    }

    Watch& watch_of(RpcExchange& exchange) {
        for (Watch& watch : watches_)
            if (watch.exchange == &exchange) return watch;
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, &exchange] {
            exchange.time_out();
            settle();
        });
        return watches_.emplace_back(Watch{&exchange, notifier(exchange, QSocketNotifier::Read),
                                           notifier(exchange, QSocketNotifier::Write), timer});
    }

    QSocketNotifier* notifier(RpcExchange& exchange, QSocketNotifier::Type type) {
        auto* made = new QSocketNotifier(exchange.fd(), type, this);
        made->setEnabled(false);
        connect(made, &QSocketNotifier::activated, this, [this, &exchange] {
            exchange.step();
            settle();
        });
        return made;
    }

    // Stops watching an exchange that is done or dropped: its notifiers are off before its socket
    // closes. They stay, idle, until the driver goes (a call has two exchanges at most), so none
    // is deleted while its own signal runs.
    void forget(const RpcExchange* exchange) {
        std::erase_if(watches_, [exchange](const Watch& watch) {
            if (watch.exchange != exchange) return false;
            watch.readable->setEnabled(false);
            watch.writable->setEnabled(false);
            watch.timer->stop();
            return true;
        });
    }

    std::unique_ptr<ServiceCall> call_;
    Answer answer_;
    StartAndSend start_and_send_;
    std::vector<Watch> watches_;
};

}  // namespace

void send_service_request(ServiceRequest request, std::function<void(Reply)> answer,
                          std::function<void(ServiceRequest)> start_and_send) {
    CallDriver::run(std::make_unique<ServiceCall>(std::move(request)), std::move(answer), std::move(start_and_send));
}

}  // namespace norvanta
