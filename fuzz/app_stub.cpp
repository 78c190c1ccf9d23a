// The window side of the deep-link code is not under test: the parts of the app it calls.
#include "framework/app.h"

namespace norvanta::framework {

void App::emit(const std::string&, const std::string&) {}
void App::emit_when_listened(const std::string&, const std::string&) {}
bool App::focus_window(const std::string&) { return true; }

}  // namespace norvanta::framework
