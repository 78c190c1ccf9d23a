#include "framework/tray.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QStyle>

namespace norvanta::framework {

namespace {
QIcon icon_from(const std::optional<RgbaIcon>& icon) {
    if (icon && icon->width > 0 && icon->height > 0 &&
        icon->rgba.size() == std::size_t(icon->width) * std::size_t(icon->height) * 4) {
        QImage image(reinterpret_cast<const uchar*>(icon->rgba.data()), icon->width, icon->height,
                     QImage::Format_RGBA8888);
        return QIcon(QPixmap::fromImage(image.copy()));
    }
    // No icon of our own: the platform's default one.
    return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
}
}  // namespace

TrayIcon::TrayIcon(std::string id, const std::optional<RgbaIcon>& icon, std::function<void(const std::string&)> on_item)
    : id_(std::move(id)), on_item_(std::move(on_item)) {
    icon_.setIcon(icon_from(icon));
}

TrayIcon::~TrayIcon() { icon_.setContextMenu(nullptr); }

void TrayIcon::set_menu(const std::vector<TrayItem>& items) {
    // One menu lives as long as the icon and only its items are replaced: handing the icon a
    // new menu re-exports it on the session bus, and the old menu's late teardown can take the
    // new export with it, leaving the tray without a menu.
    const bool first = !menu_;
    if (first) menu_ = std::make_unique<QMenu>();
    menu_->clear();
    for (const auto& item : items) {
        QAction* action = menu_->addAction(QString::fromStdString(item.label));
        action->setEnabled(true);
        const std::string id = item.id;
        QObject::connect(action, &QAction::triggered, this, [this, id] {
            if (on_item_) on_item_(id);
        });
    }
    if (first) icon_.setContextMenu(menu_.get());
    items_ = items;
    if (!icon_.isVisible()) icon_.show();
}

}  // namespace norvanta::framework
