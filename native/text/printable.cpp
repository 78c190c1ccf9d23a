#include "native/text/printable.h"

#include <unicode/uchar.h>

#include "native/text/utf8.h"

namespace norvanta::text {
namespace {

constexpr std::uint32_t kCategories(std::initializer_list<int> categories) {
    std::uint32_t mask = 0;
    for (int c : categories) mask |= U_MASK(c);
    return mask;
}

// Controls, format characters and separators.
constexpr std::uint32_t kBlankCategories =
    kCategories({U_CONTROL_CHAR, U_FORMAT_CHAR, U_SPACE_SEPARATOR, U_LINE_SEPARATOR, U_PARAGRAPH_SEPARATOR});
constexpr std::uint32_t kMarkCategories = kCategories({U_NON_SPACING_MARK, U_ENCLOSING_MARK, U_COMBINING_SPACING_MARK});

bool is_mark(char32_t c) { return (U_GET_GC_MASK(UChar32(c)) & kMarkCategories) != 0; }

// Symbols whose glyph has no ink. Unicode has no property for them: the braille pattern with none
// of its eight dots raised (the block's cells are U+2800 plus the raised dots' bits) and the
// musical null notehead, which holds a place on the staff without drawing anything.
constexpr char32_t kBrailleNoDots = 0x2800;
constexpr char32_t kMusicalNullNotehead = 0x1D159;

bool draws_no_ink(char32_t c) { return c == kBrailleNoDots || c == kMusicalNullNotehead; }

}  // namespace

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_invisible(char32_t c) {
    const auto point = UChar32(c);
    if (u_hasBinaryProperty(point, UCHAR_PREPENDED_CONCATENATION_MARK)) return false;
    return (U_GET_GC_MASK(point) & (kBlankCategories | kMarkCategories)) != 0 ||
           u_hasBinaryProperty(point, UCHAR_WHITE_SPACE) ||
           u_hasBinaryProperty(point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_hasBinaryProperty(point, UCHAR_VARIATION_SELECTOR) || draws_no_ink(c);
}

bool has_visible_character(std::string_view text) {
    bool on_space = false;  // the last character that is not a mark is a space a mark can sit on
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint point = code_point_at(text, i);
        i += point.length;
        if (!point.valid) return true;
        const char32_t c = point.value;
        if (is_mark(c)) {
            if (on_space && !u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return true;
            continue;
        }
        if (!is_invisible(c)) return true;
        on_space = u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
    }
    return false;
}

std::string without_controls(std::string_view text, std::u32string_view kept) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint point = code_point_at(text, i);
        if (!point.valid || !is_control(point.value) || kept.find(point.value) != std::u32string_view::npos)
            out.append(text.substr(i, point.length));
        i += point.length;
    }
    return out;
}

}  // namespace norvanta::text
