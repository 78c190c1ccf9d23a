// The desktop web-authentication bridge: runs one sign-in session in a window of its
// own and answers "ok:" + the callback URL, "err:cancelled" or "err:failed". The reply
// is allocated by the bridge and released with desktop_auth_macos_free_string. Blocks
// until the session ends; call it from a worker thread, never from the GUI thread.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

char* desktop_auth_macos_sign_in_with_apple(const char* start_url, const char* callback_scheme);

// Releases a reply of desktop_auth_macos_sign_in_with_apple; null is ignored.
void desktop_auth_macos_free_string(char* text);

#ifdef __cplusplus
}
#endif
