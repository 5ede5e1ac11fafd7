/*
 * Pins down how a raw command line becomes tokens, a folder and numbers. Each test compares one
 * function with literal results, mostly for odd input such as unclosed quotes, paths without a
 * folder or numbers with stray characters, where a result is still expected instead of an error.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include "StrToInt.h"

TEST(CommandLine, SplitsOnBlanksAndControlCharactersAndRemovesQuotes) {
    struct Case { const wchar_t* line; std::vector<std::wstring> tokens; };
    // Quotes may open inside a token and only protect blanks, while an empty pair still makes a
    // token. The literal with \x01 is split in two because the hex escape would otherwise swallow
    // the digits 1234.
    const Case cases[] = {
        {L"Velorin.scr", {L"Velorin.scr"}},
        {L"Velorin.scr /s", {L"Velorin.scr", L"/s"}},
        {L"  Velorin.scr\t/p\x01" L"1234  ", {L"Velorin.scr", L"/p", L"1234"}},
        {L"\"C:\\Program Files\\Velorin.scr\" \"/p\" 77", {L"C:\\Program Files\\Velorin.scr", L"/p", L"77"}},
        {L"a\"b c\"d e", {L"ab cd", L"e"}},
        {L"x \"unclosed quote", {L"x", L"unclosed quote"}},
        {L"x \"\" y", {L"x", L"", L"y"}},
        {L"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.tokens) << c.line;
}

// A colon counts as a separator too, and without any separator the path is empty.
TEST(CommandLine, ExtractFilePathKeepsTheLastSeparator) {
    EXPECT_EQ(ExtractFilePath(L"C:\\Saver\\Gr\u00fc\u00dfe\\Velorin.scr"), L"C:\\Saver\\Gr\u00fc\u00dfe\\");
    EXPECT_EQ(ExtractFilePath(L"C:Velorin.scr"), L"C:");
    EXPECT_EQ(ExtractFilePath(L"Velorin.scr"), L"");
}

TEST(StrToInt, ConvertsLikeTheRuntimeWithoutFailing) {
    struct Case { const wchar_t* text; int32_t value; };
    const Case cases[] = {
        {L"", 0},
        {L"0", 0},
        {L"1234", 1234},
        {L"   1234", 1234},           // leading spaces
        {L"\t1234", 0},               // a tab does not count as a space
        {L"+42", 42},
        {L"-42", -42},
        {L"--42", 0},                 // one sign only
        {L"12ab", 12},                // the digits before the first misfit
        {L"-12ab", 12},               // ... without the sign
        {L"1234 ", 1234},
        {L"$1F", 31},
        {L"x1f", 31},
        {L"X1F", 31},
        {L"0x10", 16},
        {L"0X10", 16},
        {L"-$10", -16},
        {L"$", 0},
        {L"0x", 0},
        {L"$1G", 1},
        {L"2147483647", 2147483647},
        {L"-2147483648", INT32_MIN},
        {L"4294967295", -1},          // beyond 32 bits: wraps
    };
    // The quotes in the message make leading and trailing blanks visible.
    for (const Case& c : cases) EXPECT_EQ(_StrToInt(c.text), c.value) << '"' << c.text << '"';
}
