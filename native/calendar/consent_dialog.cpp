/*
 * Asks the user for calendar access in a message box on the GUI thread while the calling thread
 * blocks in show_and_wait. The box's finished signal delivers the answer, and the returned closer
 * lets a quit take the box down.
 */
#include "native/calendar/consent_dialog.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "native/gui/gui_thread.h"
#include "native/gui/gui_wait.h"

namespace norvanta::calendar {

ConsentAnswer ask_calendar_consent() {
    if (!gui::display_available() || gui::on_gui_thread()) return ConsentAnswer::NobodyAsked;
    auto answer = gui::show_and_wait<ConsentAnswer>(
        [](std::function<void(ConsentAnswer)> answer) -> gui::Closer {
            auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Calendar access"),
                                        QStringLiteral("Norvanta would like to keep your scheduled tasks in the "
                                                       "calendar \"Norvanta Tasks\". Allow access to your calendars?"));
            box->setObjectName(QStringLiteral("norvanta-calendar-consent"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::ApplicationModal);
            QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
            QPushButton* deny = box->addButton(QStringLiteral("Don't Allow"), QMessageBox::RejectRole);
            // Enter and Escape both land on the refusal, so access takes a deliberate choice.
            box->setDefaultButton(deny);
            box->setEscapeButton(deny);
            QObject::connect(box, &QMessageBox::finished, box, [answer, box, allow](int) {
                // Anything but the Allow button counts as a refusal, including closing the box.
                answer(box->clickedButton() == allow ? ConsentAnswer::Allowed : ConsentAnswer::Refused);
            });
            // Returns at once, unlike exec(), so the closer below can be handed back while the box
            // is open.
            box->open();
            // On quit the prompt goes unanswered: closing it then counts for nothing.
            return [box = QPointer<QMessageBox>(box)] {
                // The box deletes itself on close, so the guarded pointer may be null by now.
                if (box) box->close();
            };
        },
        ConsentAnswer::Interrupted);
    return answer.value_or(ConsentAnswer::NobodyAsked);
}

}  // namespace norvanta::calendar
