#include "lib/native_modules.h"

namespace norvanta {

// The modules' commands come with their own packages; until then the modules are
// registered by name with no commands.
framework::Module calendar_mirror_module_for_startup() { return framework::Module{"calendar-mirror"}; }
framework::Module mobile_auth_module_for_startup() { return framework::Module{"mobile-auth"}; }

}  // namespace norvanta
