#include "framework/show_when_ready.h"

#include <QEvent>
#include <QPointer>
#include <QWebEnginePage>
#include <QWidget>

#include "framework/bridge.h"

namespace norvanta::framework {

namespace {

// Lives on the window until the window shows, by its hand or another's.
class ShowWhenReady : public QObject {
public:
    explicit ShowWhenReady(QWidget& window) : QObject(&window), window_(&window) { window.installEventFilter(this); }

    void show() {
        if (window_ && !window_->isVisible()) window_->show();
        done();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) done();
        return false;
    }

private:
    void done() {
        if (window_) window_->removeEventFilter(this);
        window_ = nullptr;
        deleteLater();
    }

    QPointer<QWidget> window_;
};

}  // namespace

void show_when_ready(QWidget& window, QWebEnginePage& page, PageBridge& bridge) {
    auto* watch = new ShowWhenReady(window);
    const auto show = [watch] { watch->show(); };
    QObject::connect(&bridge, &PageBridge::interface_started, watch, show);
    QObject::connect(&page, &QWebEnginePage::loadFinished, watch, show);
    QObject::connect(&page, &QWebEnginePage::renderProcessTerminated, watch, show);
}

}  // namespace norvanta::framework
