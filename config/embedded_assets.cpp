// The serving functions bound to the embedded table (apart from the rules, so that tests
// link the rules with a table of their own).
#include "config/assets.h"

namespace norvanta::assets {

Result<Asset> serve_asset(std::string_view request_path) { return serve_asset(embedded_asset_table(), request_path); }

std::optional<std::string> get_asset(std::string_view key) { return get_asset(embedded_asset_table(), key); }

}  // namespace norvanta::assets
