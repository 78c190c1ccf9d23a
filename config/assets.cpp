/*
 * Turns a request path into a stored file: the path is cut, decoded and looked up in the sorted
 * index, and the entry's slice of the blob is then decompressed and given a content type. Exact
 * keys are tried before guessed ones, then the placeholder page of a dynamic route, then the root
 * page. HTML leaves with its policy inserted, while other types leave as stored. Nothing is cached
 * or changed in the table, so each call decompresses again. The lookups are binary searches and
 * rely on the table's sort order.
 */
#include "config/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "config/content_policy.h"

namespace norvanta::assets {

namespace {

// The routes whose pages are exported once, for the placeholder id.
constexpr std::array<std::string_view, 3> kDynamicRoutes{"task/", "journeys/", "review/companion/"};
constexpr std::string_view kPlaceholderId = "__norvanta__";

// Finds the first key not less than the wanted one, so an exact match must still be checked. The
// result points into the table's entries and is valid only while those live.
const AssetEntry* find_entry(const AssetTable& table, std::string_view key) {
    auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key,
                               [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
    if (it == table.entries.end() || it->key != key) return nullptr;
    return &*it;
}

// Decodes in steps of up to 64 KiB, because the index holds only the compressed size and the final
// length is unknown here.
std::optional<std::string> decompress(std::string_view stream) {
    std::string out;
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::nullopt;
    const auto* next_in = reinterpret_cast<const std::uint8_t*>(stream.data());
    std::size_t available_in = stream.size();
    std::array<std::uint8_t, 65536> buffer;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // The loop goes on only while the decoder asks for more output room. A cut-off stream ends it
    // with a request for more input, which the success check below turns into nullopt, discarding
    // the partial output.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t* next_out = buffer.data();
        std::size_t available_out = buffer.size();
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        // The decoder lowers available_out by what it wrote, so the difference is the number of
        // fresh bytes in the buffer.
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Replaces every ill-formed UTF-8 sequence by U+FFFD (one per maximal invalid subpart).
std::string sanitize_utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        auto b = static_cast<unsigned char>(in[i]);
        std::size_t need = 0;
        // The allowed range of the second byte; later bytes use 0x80 to 0xBF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            // After 0xE0 a second byte below 0xA0 would be an overlong form, and after 0xED one
            // above 0x9F would encode a surrogate.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            // After 0xF0 a second byte below 0x90 would be overlong, and after 0xF4 one above 0x8F
            // would pass U+10FFFF.
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            // Stray continuation bytes, 0xC0, 0xC1 and 0xF5 upwards can start no sequence, so each
            // is replaced alone.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // Counts the lead byte plus the continuation bytes that fit; j reaches need + 1 only for a
        // complete sequence.
        std::size_t j = 1;
        for (; j <= need && i + j < in.size(); ++j) {
            auto c = static_cast<unsigned char>(in[i + j]);
            unsigned char l = j == 1 ? lo : 0x80, h = j == 1 ? hi : 0xBF;
            if (c < l || c > h) break;
        }
        if (j == need + 1) {
            out.append(in.substr(i, need + 1));
            i += need + 1;
        } else {
            out += "\xEF\xBF\xBD";
            // Skips only the bytes that fitted, so the byte that broke the sequence is read again
            // as a possible start. For E9 74, j stays 1: one U+FFFD is written and the "t"
            // survives.
            i += j;
        }
    }
    return out;
}

// Only `text` is folded to lower case, so the suffix must be given in lower case.
bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    auto tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

bool looks_like_png(std::string_view bytes) { return bytes.starts_with("\x89PNG\r\n\x1a\n"); }

// Accepts an ID3 tag or a frame header, whose first eleven bits are all set: for FF FB, 0xFB &
// 0xE0 gives 0xE0.
bool looks_like_mp3(std::string_view bytes) {
    if (bytes.starts_with("ID3")) return true;
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0;
}

// "task/<id>..." -> "task/__norvanta__..." for the dynamic routes; nullopt otherwise.
std::optional<std::string> placeholder_path(std::string_view path) {
    for (auto route : kDynamicRoutes) {
        if (!path.starts_with(route)) continue;
        std::string_view rest = path.substr(route.size());
        std::size_t end = rest.find('/');
        std::string_view id = rest.substr(0, end);
        // An id that already is the placeholder would give the same path again, which the caller
        // has just failed to resolve.
        if (id.empty() || id == kPlaceholderId) return std::nullopt;
        std::string out(route);
        out += kPlaceholderId;
        // Keeps what follows the id: "task/9f1c2b/index.txt" becomes
        // "task/__norvanta__/index.txt".
        if (end != std::string_view::npos) out += rest.substr(end);
        return out;
    }
    return std::nullopt;
}

// The order decides between files that could both answer: "404" gives "/404.html" even when
// "/404/index.html" exists too.
const AssetEntry* resolve(const AssetTable& table, std::string_view path) {
    std::string key = "/" + std::string(path);
    if (const auto* e = find_entry(table, key)) return e;
    if (const auto* e = find_entry(table, key + ".html")) return e;
    if (const auto* e = find_entry(table, key + "/index.html")) return e;
    return nullptr;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the "%"; a shorter or non-hex one is copied
        // literally, so "%zz%4" comes out unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    // Checked only after all escapes are decoded, since one character may be spread over several
    // of them, as in "%C3%A9".
    return sanitize_utf8(out);
}

std::string content_type_for(std::string_view key, std::string_view bytes) {
    struct Kind {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Kind kText[] = {
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".txt", "text/plain"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".ico", "image/vnd.microsoft.icon"},
        {".svg", "image/svg+xml"},
    };
    // These extensions win over the content, so a key ending in ".html" is typed as HTML, and gets
    // a policy in serve_asset, whatever its bytes are.
    for (const auto& kind : kText)
        if (ends_with_ci(key, kind.extension)) return std::string(kind.type);
    // The content is tested before the remaining extensions so that a key without one, such as
    // "/opengraph-image", still gets its type.
    if (looks_like_png(bytes)) return "image/png";
    if (looks_like_mp3(bytes)) return "audio/mpeg";
    static constexpr Kind kOther[] = {
        {".png", "image/png"},       {".mp3", "audio/mpeg"},  {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},       {".webp", "image/webp"}, {".wav", "audio/wav"},  {".ogg", "audio/ogg"},
        {".woff2", "font/woff2"},    {".woff", "font/woff"},  {".ttf", "font/ttf"},   {".wasm", "application/wasm"},
        {".xml", "application/xml"},
    };
    for (const auto& kind : kOther)
        if (ends_with_ci(key, kind.extension)) return std::string(kind.type);
    return "application/octet-stream";
}

std::optional<std::string> get_asset(const AssetTable& table, std::string_view key) {
    const auto* entry = find_entry(table, key);
    if (entry == nullptr) return std::nullopt;
    return decompress(table.blob.substr(entry->offset, entry->size));
}

// The views refer to the table's own key text and must not outlive it.
std::vector<std::string_view> asset_keys(const AssetTable& table) {
    std::vector<std::string_view> keys;
    keys.reserve(table.entries.size());
    for (const auto& entry : table.entries) keys.push_back(entry.key);
    return keys;
}

std::vector<std::string_view> script_hashes_for_page(const AssetTable& table, std::string_view page) {
    std::vector<std::string_view> hashes(table.script_hashes.begin(), table.script_hashes.end());
    auto it = std::lower_bound(table.page_inline_hashes.begin(), table.page_inline_hashes.end(), page,
                               [](const PageHashes& p, std::string_view k) { return p.page < k; });
    if (it != table.page_inline_hashes.end() && it->page == page)
        hashes.insert(hashes.end(), it->hashes.begin(), it->hashes.end());
    return hashes;
}

Result<Asset> serve_asset(const AssetTable& table, std::string_view request_path) {
    // Without "?" or "#" the search gives npos and substr keeps the whole path. The cut comes
    // before decoding, so an escaped "%3F" stays part of the name.
    std::string_view raw = request_path.substr(0, request_path.find_first_of("?#"));
    // Removes one slash only: "/today/" becomes "/today", while "/today//" keeps a slash, matches
    // no key and ends at the root page.
    if (raw.ends_with('/')) raw.remove_suffix(1);
    std::string path = percent_decode_lossy(raw);
    if (path.empty()) path = "index.html";
    else if (path.front() == '/') path.erase(0, 1);

    const AssetEntry* entry = resolve(table, path);
    if (entry == nullptr)
        if (auto placeholder = placeholder_path(path)) entry = resolve(table, *placeholder);
    // Unknown paths get the root page instead of an error; the error remains for a table without
    // "/index.html".
    if (entry == nullptr) entry = find_entry(table, "/index.html");
    if (entry == nullptr) return fail("asset not found: " + path);

    auto bytes = decompress(table.blob.substr(entry->offset, entry->size));
    // A stream that fails to decode is reported with the same message as a missing file.
    if (!bytes) return fail("asset not found: " + path);
    Asset asset;
    asset.key = std::string(entry->key);
    asset.content_type = content_type_for(entry->key, *bytes);
    if (asset.content_type == "text/html") {
        // Only the inline hashes go into the policy, since script files are already admitted by
        // its own-scheme source.
        std::vector<std::string_view> inline_hashes;
        auto it = std::lower_bound(table.page_inline_hashes.begin(), table.page_inline_hashes.end(), entry->key,
                                   [](const PageHashes& p, std::string_view k) { return p.page < k; });
        if (it != table.page_inline_hashes.end() && it->page == entry->key)
            inline_hashes.assign(it->hashes.begin(), it->hashes.end());
        asset.bytes = config::with_content_security_policy(*bytes, config::content_security_policy(inline_hashes));
    } else {
        asset.bytes = std::move(*bytes);
    }
    return asset;
}

}  // namespace norvanta::assets
