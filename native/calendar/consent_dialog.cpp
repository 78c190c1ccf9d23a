#include "native/calendar/consent_dialog.h"

#include <QMessageBox>
#include <QPushButton>

#include <future>
#include <memory>

#include "native/gui/gui_thread.h"

namespace norvanta::calendar {

std::optional<bool> ask_calendar_consent() {
    if (!gui::display_available() || gui::on_gui_thread()) return std::nullopt;
    auto answer = std::make_shared<std::promise<std::optional<bool>>>();
    auto result = answer->get_future();
    bool posted = gui::post_to_gui_thread([answer] {
        auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Calendar access"),
                                    QStringLiteral("Norvanta would like to keep your scheduled tasks in the calendar "
                                                   "\"Norvanta Tasks\". Allow access to your calendars?"));
        box->setObjectName(QStringLiteral("norvanta-calendar-consent"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
        QPushButton* deny = box->addButton(QStringLiteral("Don't Allow"), QMessageBox::RejectRole);
        box->setDefaultButton(deny);
        box->setEscapeButton(deny);
        QObject::connect(box, &QMessageBox::finished, box,
                         [answer, box, allow](int) { answer->set_value(box->clickedButton() == allow); });
        box->open();
    });
    if (!posted) return std::nullopt;
    return result.get();
}

}  // namespace norvanta::calendar
