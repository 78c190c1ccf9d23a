// The dialog module: confirm (and message) as native dialogs over the window "main".
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWebEngineView>
#include <QWindow>
#include <memory>

#include "framework/app.h"
#include "framework/key_presses.h"
#include "framework/modules.h"
#include "framework/page_scripts.h"

namespace norvanta::framework {

namespace {

std::string text_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A question asked while a key is held down (Enter held on "Delete" asks "are you sure?") takes
// the key's repeats: they would press its default button. Only a key pressed anew answers it.
class HeldKeysFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const KeyInput input{event->type() == QEvent::KeyPress,
                             key.key(),
                             key.nativeVirtualKey(),
                             key.nativeScanCode(),
                             key.timestamp(),
                             key.isAutoRepeat()};
        const bool repeat = input.press && (input.auto_repeat || is_unmarked_repeat(held_, input));
        key_is_action(held_, input);
        return repeat;
    }

private:
    HeldKeys held_;
};

QMessageBox::Icon icon_for(const std::string& kind) {
    if (kind == "warning") return QMessageBox::Warning;
    if (kind == "error") return QMessageBox::Critical;
    return QMessageBox::Information;
}

}  // namespace

Module dialog_module() {
    auto app = std::make_shared<App*>(nullptr);
    Module m{"dialog"};
    m.page_script = module_page_script("dialog");
    m.start = [app](App& a) {
        *app = &a;
        return true;
    };
    m.invoke = [app](const ModuleCall& call, ModuleResponder respond) {
        if (call.command != "confirm" && call.command != "message") return false;
        const bool confirm = call.command == "confirm";
        QWidget* parent = *app ? (*app)->webview("main") : nullptr;
        auto* box = new QMessageBox(parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(icon_for(text_arg(call.args, "kind")));
        std::string title = text_arg(call.args, "title");
        box->setWindowTitle(QString::fromStdString(title.empty() && *app ? (*app)->context().product_name : title));
        box->setText(QString::fromStdString(text_arg(call.args, "message")));
        std::string ok_label = text_arg(call.args, "okButtonLabel");
        std::string cancel_label = text_arg(call.args, "cancelButtonLabel");
        QPushButton* ok = box->addButton(ok_label.empty() ? QStringLiteral("OK") : QString::fromStdString(ok_label),
                                         QMessageBox::AcceptRole);
        if (confirm)
            box->addButton(cancel_label.empty() ? QStringLiteral("Cancel") : QString::fromStdString(cancel_label),
                           QMessageBox::RejectRole);
        box->setDefaultButton(ok);
        QObject::connect(box, &QMessageBox::finished, box, [box, ok, respond, confirm](int) {
            bool accepted = box->clickedButton() == ok;
            respond(Reply::resolve(confirm ? Json(accepted) : Json(nullptr)));
        });
        box->open();
        // Its window's keys, before any of its buttons has them.
        if (QWindow* window = box->windowHandle()) window->installEventFilter(new HeldKeysFilter(box));
        return true;
    };
    return m;
}

}  // namespace norvanta::framework
