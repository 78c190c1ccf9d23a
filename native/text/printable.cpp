#include "native/text/printable.h"

#include "native/text/utf8.h"

namespace norvanta::text {
namespace {

// The Default_Ignorable_Code_Point ranges of the Unicode character database.
constexpr char32_t kDefaultIgnorable[][2] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool is_default_ignorable(char32_t c) {
    for (const auto& [first, last] : kDefaultIgnorable)
        if (c >= first && c <= last) return true;
    return false;
}

}  // namespace

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_invisible(char32_t c) { return is_control(c) || is_unicode_white_space(c) || is_default_ignorable(c); }

bool has_visible_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint point = code_point_at(text, i);
        if (!point.valid || !is_invisible(point.value)) return true;
        i += point.length;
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
