#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/app.h"

namespace norvanta {

class AppDispatcher;

// Starts the application and runs its event loop; returns the process exit code.
int run(int argc, char** argv);

// The program's application builder: its modules in start-up order (`launch_links` go to the
// deep-link module), the command dispatcher held by `dispatcher` once the application is built,
// and the setup hook.
framework::AppBuilder program_builder(const std::vector<std::string>& launch_links,
                                      std::shared_ptr<AppDispatcher>& dispatcher);

}  // namespace norvanta
