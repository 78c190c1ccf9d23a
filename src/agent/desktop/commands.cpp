/*
 * Connects the clipboard, notification and hotkey functions to command names. A handler reads its
 * arguments one by one, rejects at the first that fails, calls the function and turns its Result
 * into a Reply. Results that are already Json go through answer_json, while hotkey records and
 * lists go through reply_from. The commands here are registered as Serial.
 */
#include "agent/desktop/commands.h"

#include "agent/desktop/clipboard.h"
#include "agent/desktop/hotkeys.h"
#include "agent/desktop/notification.h"

namespace norvanta {
namespace {

// Rejects with the error text as it stands, such as "clipboard_read_failed:" and its reason, so
// callers see the prefix that the called function put there.
template <class T>
Reply answer_json(const Result<T>& result) {
    if (!result) return Reply::reject(result.error());
    return Reply::resolve(result.value());
}

}  // namespace

void register_desktop_commands(CommandRegistry& registry) {
    registry.add("get_local_clipboard", CommandMode::Serial,
                 [](const CommandCall&, AppHost& host) { return answer_json(get_local_clipboard(host)); });
    registry.add("set_local_clipboard", CommandMode::Serial, [](const CommandCall& call, AppHost& host) {
        auto content = read_command_argument<std::string>(call, "content");
        // The check must come before *content is used: a Result that failed holds no value.
        if (!content) return Reply::reject(content.error());
        return answer_json(set_local_clipboard(host, *content));
    });
    registry.add("show_local_notification", CommandMode::Serial, [](const CommandCall& call, AppHost&) {
        // Title is read and checked before body, so a call that lacks both is rejected for the
        // title.
        auto title = read_command_argument<std::string>(call, "title");
        if (!title) return Reply::reject(title.error());
        auto body = read_command_argument<std::string>(call, "body");
        if (!body) return Reply::reject(body.error());
        return answer_json(show_local_notification(*title, *body));
    });

    registry.add("register_local_hotkey", CommandMode::Serial, [](const CommandCall& call, AppHost& host) {
        AppState& state = host.state();
        auto accelerator = read_command_argument<std::string>(call, "accelerator");
        if (!accelerator) return Reply::reject(accelerator.error());
        // A missing optional argument is not an error: the read succeeds and holds an empty
        // optional, which is passed on as such. The reject below is for a read that failed.
        auto description = read_optional_argument<std::string>(call, "description");
        if (!description) return Reply::reject(description.error());
        auto action = read_optional_argument<std::string>(call, "action");
        if (!action) return Reply::reject(action.error());
        // The answer is a LocalHotkey record instead of Json, so it goes through reply_from. The
        // caller needs the id in it to unregister the hotkey later.
        return reply_from(register_local_hotkey(state, *accelerator, *description, *action));
    });
    registry.add("list_local_hotkeys", CommandMode::Serial,
                 [](const CommandCall&, AppHost& host) { return reply_from(list_local_hotkeys(host.state())); });
    registry.add("unregister_local_hotkey", CommandMode::Serial, [](const CommandCall& call, AppHost& host) {
        AppState& state = host.state();
        auto id = read_command_argument<std::string>(call, "hotkeyId");
        if (!id) return Reply::reject(id.error());
        // An unknown id still resolves, with removed false in the answer; a caller must look at
        // that field and not at success alone.
        return answer_json(unregister_local_hotkey(state, *id));
    });
    registry.add("dispatch_local_hotkey", CommandMode::Serial, [](const CommandCall& call, AppHost& host) {
        host.state();
        auto accelerator = read_command_argument<std::string>(call, "accelerator");
        if (!accelerator) return Reply::reject(accelerator.error());
        // Takes the whole host where the other hotkey commands take just the state, because a
        // match also emits an event.
        return reply_from(dispatch_local_hotkey(host, *accelerator));
    });
}

}  // namespace norvanta
