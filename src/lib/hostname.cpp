/*
 * Reads the host name from the system and turns its bytes into well-formed UTF-8. system_hostname
 * supplies the size limit and gethostname, read_hostname owns the buffer, and the bytes before the
 * first zero go through the decoder. As the reader is a parameter, the buffer handling also works
 * with another source.
 */
#include "lib/hostname.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace norvanta {

std::string utf8_lossy(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < n) {
        unsigned char c = at(i);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // `need` counts the bytes that must follow the lead byte, and lo and hi bound the first of
        // them. The narrower bounds reject overlong forms after E0 and F0, surrogates after ED and
        // values above U+10FFFF after F4. Bytes that cannot lead (80 to C1, F5 to FF) leave `need`
        // at 0.
        std::size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) need = 1;
        else if (c == 0xE0) need = 2, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) need = 2;
        else if (c == 0xED) need = 2, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF) need = 2;
        else if (c == 0xF0) need = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) need = 3;
        else if (c == 0xF4) need = 3, hi = 0x8F;
        if (need == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool valid = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            unsigned char low = k == 0 ? lo : 0x80, high = k == 0 ? hi : 0xBF;
            if (j >= n || at(j) < low || at(j) > high) {
                valid = false;
                break;
            }
        }
        if (valid) {
            out.append(bytes.substr(i, need + 1));
            i += need + 1;
        } else {
            // The maximal valid prefix becomes one replacement character.
            out += kReplacement;
            // j stands at the first byte that did not fit, which is then read as a possible lead
            // byte: E2 82 41 gives one U+FFFD followed by "A".
            i = j;
        }
    }
    return out;
}

std::string hostname_from_buffer(std::string_view buffer) {
    auto zero = buffer.find('\0');
    return utf8_lossy(zero == std::string_view::npos ? buffer : buffer.substr(0, zero));
}

std::string read_hostname(long limit, const HostnameReader& read) {
    // A negative limit takes the 255 branch before the cast to unsigned could turn it into a huge
    // size.
    std::size_t length = limit < 255 ? 255 : std::size_t(limit);
    std::vector<char> buffer(length + 1, '\0');
    // The reader is told one byte less than the buffer holds, so the last byte stays zero even if
    // a cut-off name has no terminator.
    if (read(buffer.data(), length) != 0) return "unknown";
    return hostname_from_buffer(std::string_view(buffer.data(), buffer.size()));
}

std::string system_hostname() {
    long limit = sysconf(_SC_HOST_NAME_MAX);
    return read_hostname(limit, [](char* buffer, std::size_t size) { return gethostname(buffer, size); });
}

}  // namespace norvanta
