// A piece of a request body as the page hands it over.
#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>

namespace norvanta::framework {

// The bytes of a base64 text (the standard alphabet, padded, as the page's btoa writes it), which
// is how the page hands over binary data; none when the text is not base64.
std::optional<QByteArray> bytes_of_base64(std::string_view text);

}  // namespace norvanta::framework
