// A stand-in for the desktop's status-notifier watcher on the session bus, so that the
// program's tray icon exports its menu over D-Bus where the test can read and click it.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class Program;

class TrayWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ host_registered)
    Q_PROPERTY(int ProtocolVersion READ protocol_version)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // Takes the watcher's name on the session bus; false when another process has it (try again
    // once it has let go).
    bool start();
    ~TrayWatcher() override;

    bool host_registered() const { return true; }
    int protocol_version() const { return 0; }
    QStringList items() const { return items_; }

    // The bus name of the tray item registered by process `pid`, once it registered.
    std::optional<std::string> item_of(qint64 pid) const;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
    std::vector<std::pair<qint64, std::string>> by_pid_;
    bool started_ = false;
};

struct MenuItem {
    int id;
    std::string label;
};
// The items of a tray item's exported menu (reads it with gdbus).
std::vector<MenuItem> tray_menu_items(const std::string& bus_name);
// One property of the tray item, as gdbus prints it (e.g. "(<'norvanta'>,)").
std::string tray_item_property(const std::string& bus_name, const std::string& name);
// Clicks one item of the exported menu.
bool click_tray_item(const std::string& bus_name, int id);

// Clicks the tray's "quit" (the second item) of `program` until the program has taken it (it logs
// so at info level: start it with NORVANTA_LOG=info). The page may replace the items (its locale)
// while the menu is read, so a click may go to an item that is gone; a click that was taken is
// never followed by another (a second quit request ends the program at once).
bool quit_from_tray(TrayWatcher& watcher, Program& program);

}  // namespace e2e
