// A person (or the session) closing the program's window: when that would end the program (no
// other window of it stays open), the program quits through its wind-down as the tray's "quit"
// does. The window stays while the page saves what waits, and goes with the others at the end; a
// window closed while others stay is closed as usual.
#pragma once

#include <QObject>

class QWidget;

namespace norvanta::framework {

class App;

// Watches `window` (deleted with it).
void quit_when_last_window_closes(App& app, QWidget& window);

}  // namespace norvanta::framework
