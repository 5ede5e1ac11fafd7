#include "TextConversion.h"

#include <gtest/gtest.h>

TEST(TextConversion, Utf8BecomesTheSameCharacters) {
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"Tahoma", L"Tahoma"},
        {"Gr\xC3\xBC\xC3\x9F" "e", L"Gr\u00FC\u00DFe"},           // two bytes a character
        {"\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},           // three
        {"Segoe \xE2\x80\x9EUI\xE2\x80\x9C", L"Segoe \u201EUI\u201C"},
        {"a\xFF" "b", L"a\uFFFDb"},                               // no UTF-8 byte at all
        {"ab\xC3", L"ab\uFFFD"},                                  // cut off at the end
        {"\x80x", L"\uFFFDx"},                                     // a continuation without its lead
    };
    for (const auto& c : cases) EXPECT_EQ(WideFromUtf8(c.utf8), c.wide) << c.utf8;
}
