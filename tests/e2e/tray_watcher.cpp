#include "tray_watcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <regex>

#include "harness.h"

namespace e2e {

bool TrayWatcher::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (bus.objectRegisteredAt("/StatusNotifierWatcher") != this &&
        !bus.registerObject(
            "/StatusNotifierWatcher", this,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals))
        return false;
    started_ = bus.registerService("org.kde.StatusNotifierWatcher");
    return started_;
}

TrayWatcher::~TrayWatcher() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (started_) bus.unregisterService("org.kde.StatusNotifierWatcher");
    if (bus.objectRegisteredAt("/StatusNotifierWatcher") == this) bus.unregisterObject("/StatusNotifierWatcher");
}

void TrayWatcher::RegisterStatusNotifierItem(const QString& service) {
    const QString sender = message().service();
    items_ << service;
    auto pid = QDBusConnection::sessionBus().interface()->servicePid(sender);
    if (pid.isValid()) by_pid_.emplace_back(qint64(pid.value()), sender.toStdString());
    Q_EMIT StatusNotifierItemRegistered(service);
}

void TrayWatcher::RegisterStatusNotifierHost(const QString&) {}

std::optional<std::string> TrayWatcher::item_of(qint64 pid) const {
    for (const auto& [p, name] : by_pid_)
        if (p == pid) return name;
    return std::nullopt;
}

namespace {
std::string gdbus(const QStringList& args) {
    QProcess process;
    process.start("gdbus", args);
    process.waitForFinished(scaled_ms(10000));
    return process.readAllStandardOutput().toStdString();
}
}  // namespace

std::vector<MenuItem> tray_menu_items(const std::string& bus_name) {
    std::string layout = gdbus({"call", "--session", "--dest", QString::fromStdString(bus_name), "--object-path",
                                "/MenuBar", "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"});
    std::vector<MenuItem> items;
    static const std::regex item(R"(<\((\d+), \{[^}]*'label': <'([^']*)'>)");
    for (auto it = std::sregex_iterator(layout.begin(), layout.end(), item); it != std::sregex_iterator(); ++it)
        items.push_back(MenuItem{std::stoi((*it)[1].str()), (*it)[2].str()});
    return items;
}

std::string tray_item_property(const std::string& bus_name, const std::string& name) {
    return gdbus({"call", "--session", "--dest", QString::fromStdString(bus_name), "--object-path",
                  "/StatusNotifierItem", "--method", "org.freedesktop.DBus.Properties.Get",
                  "org.kde.StatusNotifierItem", QString::fromStdString(name)});
}

bool click_tray_item(const std::string& bus_name, int id) {
    QProcess process;
    process.start("gdbus",
                  {"call", "--session", "--dest", QString::fromStdString(bus_name), "--object-path", "/MenuBar",
                   "--method", "com.canonical.dbusmenu.Event", "--", QString::number(id), "clicked", "<0>", "0"});
    return process.waitForFinished(scaled_ms(10000)) && process.exitCode() == 0;
}

bool quit_from_tray(TrayWatcher& watcher, Program& program) {
    std::optional<std::string> item;
    if (!wait_until([&] { return (item = watcher.item_of(program.pid())).has_value(); }, 30000)) return false;
    auto taken = [&] { return program.error_output().find("user requested quit") != std::string::npos; };
    return wait_until(
        [&] {
            std::vector<MenuItem> menu = tray_menu_items(*item);
            if (menu.size() == 2) click_tray_item(*item, menu[1].id);
            return wait_until(taken, 3000);
        },
        30000);
}

}  // namespace e2e
