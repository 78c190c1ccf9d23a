// A tray icon with a replaceable menu of plain items.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.h"

class QMenu;

namespace norvanta::framework {

class TrayIcon : public QObject {
public:
    TrayIcon(std::string id, const std::optional<RgbaIcon>& icon, std::function<void(const std::string&)> on_item);
    ~TrayIcon() override;

    void set_menu(const std::vector<TrayItem>& items);
    const std::vector<TrayItem>& items() const { return items_; }

private:
    std::string id_;
    QSystemTrayIcon icon_;
    std::unique_ptr<QMenu> menu_;
    std::vector<TrayItem> items_;
    std::function<void(const std::string&)> on_item_;
};

}  // namespace norvanta::framework
