/*
 * Builds the error texts that the decoders in the header return when a JSON value does not fit.
 * The decoders choose the kind of fault and supply the expectation, while describe names the value
 * that was found, relying on float_text and quoted for numbers and strings. Everything here is a
 * pure function of its arguments, so there is no state and no call order.
 */
#include "core/decode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace norvanta::decode {
namespace {

// Shortest text that reads back as the same double, always with a fraction or an
// exponent ("1.0", "0.1", "1e20").
std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Tries growing precision until the text reads back equal: 0.1 stops at one digit, 1.0/3 at
    // sixteen. Seventeen digits suffice for any double, so the buffer ends up exact.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    std::string text(buffer);
    auto e = text.find('e');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        if (!exponent.empty() && exponent[0] == '+') exponent.erase(0, 1);
        bool negative = !exponent.empty() && exponent[0] == '-';
        // Skips the minus sign, then zeros are dropped while one digit remains: "1e-07" becomes
        // "1e-7".
        std::size_t digits = negative ? 1 : 0;
        while (digits + 1 < exponent.size() && exponent[digits] == '0') exponent.erase(digits, 1);
        return mantissa + "e" + exponent;
    }
    // Keeps a whole float distinguishable from an integer: 1.0 prints as "1" and becomes "1.0".
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

// A text the way the reader quotes it: in double quotes, with escapes for quotes,
// backslashes and control characters.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    // Unsigned, because a signed char would make UTF-8 bytes from 0x80 up negative, and the
    // control-character test below would escape them.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

}  // namespace

std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    // Read as unsigned so that values above the int64 maximum print correctly.
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + quoted(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: return "null";
    }
    return "null";
}

std::string invalid_type(const Json& found, std::string_view expected) {
    return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
    return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

// For a short array the decoder passes the position of the first required member that is absent,
// which exceeds the real length when defaulted members precede it; for a long array it passes the
// full length.
std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

// The wording follows the number of choices, listed in the order given: "c" against a and b gives
// "unknown variant `c`, expected `a` or `b`". The found text goes in as it is, without the
// escaping that quoted applies.
std::string unknown_variant(std::string_view found, const std::vector<std::string_view>& expected) {
    std::string out = "unknown variant `" + std::string(found) + "`, ";
    if (expected.empty()) return out + "there are no variants";
    if (expected.size() == 1) return out + "expected `" + std::string(expected[0]) + "`";
    if (expected.size() == 2)
        return out + "expected `" + std::string(expected[0]) + "` or `" + std::string(expected[1]) + "`";
    out += "expected one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i) out += ", ";
        out += "`" + std::string(expected[i]) + "`";
    }
    return out;
}

}  // namespace norvanta::decode
