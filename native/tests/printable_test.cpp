#include <gtest/gtest.h>

#include "native/text/printable.h"

namespace norvanta::text {
namespace {

TEST(Printable, ATextShowsSomethingOnlyWithACharacterThatShows) {
    struct Case {
        const char* what;
        std::string text;
        bool visible;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"C0 and DEL", "\x01\x1f\x7f", false},
        {"C1 from first to last", "\u0080\u0085\u009f", false},
        {"blanks of every kind", " \t\u00a0\u2003\u3000", false},
        {"zero-width, joiners, BOM", "\u200b\u200c\u200d\u2060\ufeff", false},
        {"direction marks and isolates", "\u200e\u202a\u202e\u2066\u2069\u061c", false},
        {"soft hyphen, grapheme joiner, fillers", "\u00ad\u034f\u115f\u3164\uffa0", false},
        {"variation selectors and tags", "\ufe00\ufe0f\U000E0001\U000E007F", false},
        {"a letter among them", "\u200b\u0080a\u202e", true},
        {"the first character past C1", "\u00a1", true},
        {"an emoji with its selector", "\u2764\ufe0f", true},
        {"an invalid sequence", "\x80", true},
    };
    for (const auto& c : cases) EXPECT_EQ(has_visible_character(c.text), c.visible) << c.what;
}

TEST(Printable, ControlsGoButThoseKept) {
    EXPECT_EQ(without_controls("a\tb\nc\rd\x01\x7f\u0080\u0085\u009fe", U"\t\n"), "a\tb\ncde");
    EXPECT_EQ(without_controls("\u00a0\u200b\u00e9\U0001F600", U""), "\u00a0\u200b\u00e9\U0001F600");
    EXPECT_EQ(without_controls("x\xC2\x80\xC2", U""), "x\xC2");  // a cut-off sequence stays
}

}  // namespace
}  // namespace norvanta::text
