// A person (or the session) closing the program's window: the program quits through its wind-down
// as the tray's "quit" does, whatever other window of it is open (a question a command waits on
// is answered as cancelled by the wind-down). The window stays while the page saves what waits,
// and goes with the others at the end. A second close while the program quits changes nothing.
#pragma once

#include <QObject>

class QWidget;

namespace norvanta::framework {

class App;

// Watches `window` (deleted with it).
void quit_when_closed(App& app, QWidget& window);

}  // namespace norvanta::framework
