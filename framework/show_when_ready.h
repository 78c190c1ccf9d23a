// A window asked to be visible at launch shows once its page has something to show, so that its
// first show and frames, which hold the GUI thread (the browser's own thread) for tens of
// milliseconds, come after the page's start rather than in front of its every request. It shows
// at the first of: the page's interface said it has started, the page's load ended (in any way:
// an error page, a document that never starts its interface), the page's renderer ended. Once,
// and never after the window was shown by any other way (a second launch, the tray).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QEvent;
class QWebEnginePage;

namespace norvanta::framework {

class PageBridge;

// Shows its window at the first `ready()`, unless the window has shown before by other hands;
// then it is done and goes (it lives on the window).
class ShowOnce : public QObject {
public:
    explicit ShowOnce(QWidget& window);
    void ready();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void done();
    QPointer<QWidget> window_;
};

void show_when_ready(QWidget& window, QWebEnginePage& page, PageBridge& bridge);

}  // namespace norvanta::framework
