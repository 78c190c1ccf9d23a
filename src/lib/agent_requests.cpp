#include "lib/agent_requests.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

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
    CallDriver(std::unique_ptr<ServiceCall> call, Answer answer, StartAndSend start_and_send)
        : QObject(QCoreApplication::instance()),
          call_(std::move(call)),
          answer_(std::move(answer)),
          start_and_send_(std::move(start_and_send)) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (RpcExchange* exchange = call_->current()) exchange->time_out();
            settle();
        });
    }

    void ready() {
        if (RpcExchange* exchange = call_->current()) exchange->step();
        settle();
    }

    // Goes on as far as the call can without waiting, then waits or ends.
    void settle() {
        for (RpcExchange* exchange = call_->current(); exchange; exchange = call_->current()) {
            if (exchange->next() != RpcExchange::Next::Done) return wait(*exchange);
            // The notifiers go before the exchange closes its socket.
            readable_.reset();
            writable_.reset();
            call_->advance();
        }
        timer_.stop();
        if (auto answer = call_->take_answer()) answer_(std::move(*answer));
        else start_and_send_(call_->take_request());
        deleteLater();
    }

    void wait(const RpcExchange& exchange) {
        if (!readable_ || readable_->socket() != exchange.fd()) {
            readable_ = notifier(exchange.fd(), QSocketNotifier::Read);
            writable_ = notifier(exchange.fd(), QSocketNotifier::Write);
        }
        const bool read = exchange.next() == RpcExchange::Next::Read;
        if (readable_->isEnabled() != read) readable_->setEnabled(read);
        if (writable_->isEnabled() == read) writable_->setEnabled(!read);
        timer_.start(exchange.limit());
    }

    std::unique_ptr<QSocketNotifier> notifier(int fd, QSocketNotifier::Type type) {
        auto made = std::make_unique<QSocketNotifier>(fd, type);
        made->setEnabled(false);
        connect(made.get(), &QSocketNotifier::activated, this, &CallDriver::ready);
        return made;
    }

    std::unique_ptr<ServiceCall> call_;
    Answer answer_;
    StartAndSend start_and_send_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    QTimer timer_;
};

}  // namespace

void send_service_request(ServiceRequest request, std::function<void(Reply)> answer,
                          std::function<void(ServiceRequest)> start_and_send) {
    CallDriver::run(std::make_unique<ServiceCall>(std::move(request)), std::move(answer), std::move(start_and_send));
}

}  // namespace norvanta
