// Bodies in the zlib family of content codings, made with zlib itself, for the tests of the http
// module's decoding (the unit tables and the in-window comparison with the engine).
#pragma once

#include <zlib.h>

#include <string>

namespace norvanta::framework::testing {

// `body` deflated with zlib's `window_bits`: 31 for gzip, 15 for the zlib wrapper, -15 for raw
// deflate.
inline std::string zlib_coded(const std::string& body, int window_bits) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(body.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = uInt(body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace norvanta::framework::testing
