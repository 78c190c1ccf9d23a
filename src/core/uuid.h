// Random (version 4) UUIDs in their lower-case text form.
#pragma once

#include <string>

namespace norvanta {

std::string random_uuid();

}  // namespace norvanta
