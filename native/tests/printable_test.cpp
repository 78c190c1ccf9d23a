#include <gtest/gtest.h>

#include <unicode/uniset.h>
#include <unicode/unistr.h>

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

std::string utf8(char32_t c) {
    std::string out;
    icu::UnicodeString(UChar32(c)).toUTF8String(out);
    return out;
}

icu::UnicodeSet property_set(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set(icu::UnicodeString::fromUTF8(pattern), status);
    EXPECT_TRUE(U_SUCCESS(status)) << pattern << ": " << u_errorName(status);
    return set;
}

// Every code point on its own, against the sets Unicode's properties give: whatever is a control,
// a format character (but for the marks written before numbers), a separator or white space,
// default-ignorable, a variation selector or a combining mark shows nothing alone; so do the two
// symbols drawn without ink; everything else (letters, numbers, punctuation, symbols, private use,
// code points not assigned yet) shows.
TEST(Printable, EveryCodePointAloneShowsAsItsPropertiesSay) {
    struct Kind {
        const char* pattern;
        bool visible;
        int at_least;  // members, so that a set misread as empty fails
    };
    const Kind kinds[] = {
        {"[:Cc:]", false, 65},
        {"[[:Cf:]-[:Prepended_Concatenation_Mark:]]", false, 150},
        {"[:Prepended_Concatenation_Mark:]", true, 10},
        {"[:Z:]", false, 17},
        {"[:White_Space:]", false, 25},
        {"[:Default_Ignorable_Code_Point:]", false, 4000},
        {"[:Variation_Selector:]", false, 250},
        {"[:M:]", false, 2000},
        {"[\\N{BRAILLE PATTERN BLANK}\\N{MUSICAL SYMBOL NULL NOTEHEAD}]", false, 2},
        {"[[:L:][:N:][:P:][:S:][:Co:][:Cn:]-[:Default_Ignorable_Code_Point:]-[:White_Space:]-[:Cs:]"
         "-[\\N{BRAILLE PATTERN BLANK}\\N{MUSICAL SYMBOL NULL NOTEHEAD}]]",
         true, 1000000},
    };
    for (const Kind& kind : kinds) {
        const icu::UnicodeSet set = property_set(kind.pattern);
        EXPECT_GE(set.size(), kind.at_least) << kind.pattern;
        int wrong = 0;
        for (int32_t r = 0; r < set.getRangeCount(); ++r) {
            for (UChar32 c = set.getRangeStart(r); c <= set.getRangeEnd(r); ++c) {
                if (c >= 0xD800 && c <= 0xDFFF) continue;  // not in UTF-8
                if (has_visible_character(utf8(char32_t(c))) != kind.visible && ++wrong <= 5)
                    ADD_FAILURE() << kind.pattern << ": U+" << std::hex << int(c);
            }
        }
        EXPECT_EQ(wrong, 0) << kind.pattern;
    }
}

// Combining marks show on what they sit on, and with nothing to sit on show nothing.
TEST(Printable, ACombiningMarkShowsOnlyOnABase) {
    struct Case {
        const char* what;
        std::string text;
        bool visible;
    };
    const Case cases[] = {
        {"an acute accent alone", "\u0301", false},
        {"marks of several scripts alone", "\u0301\u0903\u20DD\u093F\U0001D165", false},
        {"marks after a joiner and a direction mark", "\u200d\u200e\u0301\u0308", false},
        {"marks after a line break", "\n\u0301", false},
        {"an accent on a space", " \u0301", true},
        {"an accent on a no-break space after other marks", "\u00a0\u0308\u0301", true},
        {"a variation selector on a space", " \ufe0f", false},
        {"an accent on a letter", "e\u0301", true},
        {"the blank braille cell and the null notehead", "\u2800\U0001D159\u2800", false},
        {"interlinear annotation and hieroglyph format controls", "\ufff9\ufffa\ufffb\U00013430\U00013437", false},
        {"a braille cell with a dot", "\u2801", true},
        {"a number sign written before digits", "\u0600", true},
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
