#include "TemporaryName.h"

#include <gtest/gtest.h>

TEST(TemporaryName, NamesTheProcessBesideTheOutput) {
    EXPECT_TRUE(TemporaryName(L"Screensaver.bmp", 4711) == L"Screensaver.bmp.new-4711");
    EXPECT_TRUE(TemporaryName(L"C:\\a b\\x.bmp", 0) == L"C:\\a b\\x.bmp.new-0");
    EXPECT_TRUE(TemporaryNamePattern(L"x.bmp") == L"x.bmp.new-*");
}

// Only a file of exactly that pattern is a run's leftover; anything else in the
// folder is the user's.
TEST(TemporaryName, OnlyThatPatternIsALeftover) {
    const struct {
        const wchar_t* name;
        bool leftover;
        uint32_t processId;
    } cases[] = {
        {L"Screensaver.bmp.new-4711", true, 4711},
        {L"SCREENSAVER.BMP.NEW-12", true, 12},  // the folder's names are compared case aside
        {L"Screensaver.bmp.new-0", true, 0},
        {L"Screensaver.bmp.new-4294967295", true, 4294967295u},
        {L"Screensaver.bmp.new-4294967296", false, 0},  // no process has an id past 32 bits
        {L"Screensaver.bmp.new-00000000001", false, 0},
        {L"Screensaver.bmp.new-", false, 0},
        {L"Screensaver.bmp.new-12a", false, 0},
        {L"Screensaver.bmp.new--12", false, 0},
        {L"Screensaver.bmp.new-12 ", false, 0},
        {L"Screensaver.bmp.old-12", false, 0},
        {L"Screensaver.bmp", false, 0},
        {L"Other.bmp.new-12", false, 0},
        {L"XScreensaver.bmp.new-12", false, 0},
        {L"Screensaver.bmp.new-12.bmp", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.name).size());
        uint32_t id = 99;
        EXPECT_EQ(IsTemporaryNameOf(L"Screensaver.bmp", c.name, id), c.leftover);
        if (c.leftover) {
            EXPECT_EQ(id, c.processId);
        }
    }
}
