// The window-line text form: what the escape writes reads back whole, and a reader takes no
// text the escape cannot have written.
#include "text/LineText.h"

#include <gtest/gtest.h>

#include <string>

TEST(LineText, EverySeparatorAndBackslashRoundTrips) {
    const std::string text = "a\tb\nc\rd\\e \xE6\x9B\xB4\\t";  // the last two: a backslash, then t
    std::string escaped = standin::EscapeLineText(text);
    EXPECT_EQ(escaped, "a\\tb\\nc\\rd\\\\e \xE6\x9B\xB4\\\\t");
    EXPECT_EQ(escaped.find_first_of("\t\r\n"), std::string::npos);
    std::string back = "untouched";
    ASSERT_TRUE(standin::UnescapeLineText(escaped, &back));
    EXPECT_EQ(back, text);
}

TEST(LineText, TextTheEscapeCannotWriteIsRefused) {
    for (const char* bad : {"ends with \\", "\\x", "a\\0b", "\\\\\\"}) {
        std::string out = "untouched";
        EXPECT_FALSE(standin::UnescapeLineText(bad, &out)) << bad;
        EXPECT_EQ(out, "untouched") << bad;
    }
}
