// Which characters show something. A text made only of characters that show nothing (controls,
// blanks, zero-width and direction marks, combining marks with nothing to sit on...) is as good as
// empty to a reader, though it is not empty: places where such a text would leave a reader with
// nothing (a calendar event's title) look at what it shows.
#pragma once

#include <string>
#include <string_view>

namespace norvanta::text {

// The control characters: C0 (U+0000-U+001F), DEL (U+007F) and C1 (U+0080-U+009F).
bool is_control(char32_t code_point);

// Whether the code point shows nothing by itself, by its Unicode properties: controls (Cc),
// format characters (Cf) but for the marks written before numbers (Prepended_Concatenation_Mark),
// separators (Z*) and all White_Space, Default_Ignorable_Code_Point (joiners, direction marks,
// fillers, tags...) and variation selectors, combining marks (M*, which show only on a base), and
// the symbols drawn without ink: the braille cell with no dot raised and the null notehead.
bool is_invisible(char32_t code_point);

// Whether the text (UTF-8) has a character that shows. A combining mark shows on a space
// (Unicode's way to write a mark alone) and with nothing else to sit on shows nothing. An
// invalid sequence shows (as U+FFFD).
bool has_visible_character(std::string_view text);

// The text without its control characters, but for those in `kept` (say tab and line feed).
// Invalid UTF-8 sequences are kept as they are.
std::string without_controls(std::string_view text, std::u32string_view kept);

}  // namespace norvanta::text
