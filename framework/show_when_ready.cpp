#include "framework/show_when_ready.h"

#include <QEvent>
#include <QWebEnginePage>

#include "framework/bridge.h"

namespace norvanta::framework {

ShowOnce::ShowOnce(QWidget& window) : QObject(&window), window_(&window) { window.installEventFilter(this); }

void ShowOnce::ready() {
    if (window_ && !window_->isVisible()) window_->show();
    done();
}

bool ShowOnce::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show) done();
    return false;
}

void ShowOnce::done() {
    if (!window_) return;
    window_->removeEventFilter(this);
    window_ = nullptr;
    deleteLater();
}

void show_when_ready(QWidget& window, QWebEnginePage& page, PageBridge& bridge) {
    auto* once = new ShowOnce(window);
    const auto ready = [once] { once->ready(); };
    QObject::connect(&bridge, &PageBridge::interface_started, once, ready);
    QObject::connect(&page, &QWebEnginePage::loadFinished, once, ready);
    QObject::connect(&page, &QWebEnginePage::renderProcessTerminated, once, ready);
}

}  // namespace norvanta::framework
