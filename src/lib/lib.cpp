#include "lib/lib.h"

namespace norvanta {

int run(int, char**) { return 0; }

}  // namespace norvanta
