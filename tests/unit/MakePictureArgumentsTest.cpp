/*
 * Runs a table of command lines through ParseMakePictureArguments and compares each result with
 * the one its row expects. The help and error flags are checked first; picture, output and
 * placement are compared only in rows that expect neither flag.
 */
#include "MakePictureArguments.h"

#include <gtest/gtest.h>

TEST(MakePictureArguments, PictureOutputAndSwitches) {
    const struct {
        std::vector<std::wstring> arguments;
        std::wstring picture, output;
        Placement placement;
        // Error stands for a message that is not empty; its wording is not compared.
        bool help, error;
    } cases[] = {
        {{L"photo.jpg"}, L"photo.jpg", L"", Placement::Fill, false, false},
        {{L"photo.jpg", L"D:\\out.bmp"}, L"photo.jpg", L"D:\\out.bmp", Placement::Fill, false, false},
        {{L"/fit", L"photo.jpg"}, L"photo.jpg", L"", Placement::Fit, false, false},
        {{L"photo.jpg", L"out.bmp", L"/FIT"}, L"photo.jpg", L"out.bmp", Placement::Fit, false, false},
        {{L"/fit", L"/Fill", L"a.png"}, L"a.png", L"", Placement::Fill, false, false},  // the last one holds
        {{L"/?"}, L"", L"", Placement::Fill, true, false},
        {{L"a.png", L"/help"}, L"", L"", Placement::Fill, true, false},
        {{L"/pictures/holiday.png"}, L"/pictures/holiday.png", L"", Placement::Fill, false, false},  // a path, not a switch
        {{}, L"", L"", Placement::Fill, false, true},
        {{L"/fit"}, L"", L"", Placement::Fit, false, true},
        {{L"a.png", L"b.bmp", L"c.bmp"}, L"", L"", Placement::Fill, false, true},
        {{L"/stretch", L"a.png"}, L"", L"", Placement::Fill, false, true},
        {{L""}, L"", L"", Placement::Fill, false, true},
        // OUT is a bitmap's name: .bmp in any case, and nothing else.
        {{L"a.png", L"OUT.BMP"}, L"a.png", L"OUT.BMP", Placement::Fill, false, false},
        {{L"a.png", L"x.Bmp"}, L"a.png", L"x.Bmp", Placement::Fill, false, false},
        {{L"a.jpg", L"a.jpg"}, L"", L"", Placement::Fill, false, true},
        {{L"a.jpg", L"out.png"}, L"", L"", Placement::Fill, false, true},
        {{L"a.jpg", L"out.bmp.jpg"}, L"", L"", Placement::Fill, false, true},
        {{L"a.jpg", L"bmp"}, L"", L"", Placement::Fill, false, true},
        {{L"a.jpg", L".bmp "}, L"", L"", Placement::Fill, false, true},
        {{L"a.jpg", L"C:\\pictures.bmp\\out"}, L"", L"", Placement::Fill, false, true},
    };
    for (const auto& c : cases) {
        std::wstring line;
        // Brackets keep an empty argument visible: the row holding one empty string traces as
        // "[]", the row without arguments as nothing.
        for (const std::wstring& a : c.arguments) line += L"[" + a + L"]";
        // Narrowing character by character loses nothing here, since every argument in the table
        // is ASCII.
        SCOPED_TRACE(testing::Message() << std::string(line.begin(), line.end()));
        const MakePictureArguments parsed = ParseMakePictureArguments(c.arguments);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(!parsed.error.empty(), c.error);
        // What such a row lists for the remaining fields is not compared: "/fit" alone expects an
        // error, so its Placement::Fit goes unchecked.
        if (c.help || c.error) continue;
        // A failure here prints the expression without the two strings; the trace above tells
        // which row it was.
        EXPECT_TRUE(parsed.picture == c.picture);
        EXPECT_TRUE(parsed.output == c.output);
        EXPECT_EQ(parsed.placement, c.placement);
    }
}
