// The native calendar bridge: C-callable functions that take and return NUL-terminated
// UTF-8 texts. Every returned text is a JSON envelope {"ok", "payload"} / {"ok", "error"}
// allocated by the bridge and released with calendar_mirror_macos_free_string. All
// functions block; call them from worker threads, never from the GUI thread.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// {"ok":true,"payload":{"status":"granted"|"denied"|"default"}}
char* calendar_mirror_macos_get_permission_status_json(void);

// Asks for calendar access when it is undetermined (a consent dialog on the GUI thread;
// without a display it stays "default") and answers the status afterwards.
char* calendar_mirror_macos_request_permission_json(void);

// Applies a {"events":[...]} snapshot to the managed calendar "Norvanta Tasks".
char* calendar_mirror_macos_sync_snapshot_json(const char* payload);

// Releases a text returned by the functions above; null is ignored.
void calendar_mirror_macos_free_string(char* text);

#ifdef __cplusplus
}
#endif
