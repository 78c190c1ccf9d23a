// The application context built once at start-up from the compiled-in configuration, the
// permission table and the asset table.
#pragma once

#include "framework/context.h"

namespace norvanta {

framework::AppContext create_generated_context();

}  // namespace norvanta
