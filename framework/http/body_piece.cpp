#include "framework/http/body_piece.h"

namespace norvanta::framework {

std::optional<QByteArray> bytes_of_base64(std::string_view text) {
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::move(decoded.decoded);
}

}  // namespace norvanta::framework
