#pragma once

namespace norvanta {

// Starts the application and runs its event loop; returns the process exit code.
int run(int argc, char** argv);

}  // namespace norvanta
