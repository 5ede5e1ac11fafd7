/*
 * Checks the layout parser on well-formed text, on broken text and on the saver's own layout file.
 * ParseLayout turns text into a tree of objects, Find looks up a property by name, and children
 * hold the nested objects in file order. The last test follows one value to its use by decoding
 * the picture embedded in the file.
 */
#include "Layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Exceptions.h"
#include "Graphics.h"

TEST(Layout, ReadsObjectsPropertiesAndValueKinds) {
    // A doubled quote inside a string stands for one, a dotted name is a single key, and hex bytes
    // may be spread over spaces and lines in either letter case.
    LayoutObject root = ParseLayout(
        "object Form1: TForm1\n"
        "  Left = -3\n"
        "  Caption = 'It''s'\n"
        "  Font.Name = 'Tahoma'\n"
        "  OnCreate = FormCreate\n"
        "  object Image1: TImage\n"
        "    Picture = {0A ff\n 10}\n"
        "  end\n"
        "end\n");
    EXPECT_EQ(root.name, "Form1");
    EXPECT_EQ(root.className, "TForm1");
    ASSERT_NE(root.Find("Left"), nullptr);
    EXPECT_EQ(root.Find("Left")->integer, -3);
    EXPECT_EQ(root.Find("Caption")->text, "It's");
    EXPECT_EQ(root.Find("Font.Name")->kind, LayoutValue::String);
    EXPECT_EQ(root.Find("OnCreate")->kind, LayoutValue::Identifier);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].Find("Picture")->bytes, (std::vector<uint8_t>{0x0A, 0xFF, 0x10}));
    // A property that is not there gives null, so a result must be checked before it is
    // dereferenced.
    EXPECT_EQ(root.Find("Top"), nullptr);
}

TEST(Layout, RefusesBrokenText) {
    // Among these, {ABC} has an odd number of hex digits, and 99999999999 does not fit 32 bits.
    const char* broken[] = {
        "", "object", "object A: TA", "object A: TA\n X = \nend", "object A TA end",
        "object A: TA\n X = 'open\nend", "object A: TA\n X = {ABC}\nend", "object A: TA\n X = {zz}\nend",
        "object A: TA end trailing", "object A: TA\n X = 99999999999\nend",
    };
    for (const char* text : broken) EXPECT_THROW(ParseLayout(text), Exception) << text;
}

TEST(Layout, TheSaverLayoutHoldsItsComponentsAndPreviewPicture) {
    std::ifstream in("resources/TForm6.layout");
    std::stringstream text;
    text << in.rdbuf();
    LayoutObject form = ParseLayout(text.str());
    EXPECT_EQ(form.className, "TForm6");
    EXPECT_EQ(form.Find("ClientWidth")->integer, 1920);
    EXPECT_EQ(form.Find("ClientHeight")->integer, 1080);
    EXPECT_EQ(form.Find("BorderStyle")->text, "bsNone");
    ASSERT_EQ(form.children.size(), 4u);
    const char* names[] = {"Image1", "Image2", "Label1", "Timer1"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(form.children[i].name, names[i]);
    TPngImage preview;
    // The property's bytes are a complete PNG file and go to the reader unchanged.
    preview.LoadFromBytes(form.children[1].Find("Picture")->bytes);
    EXPECT_EQ(preview.Width(), 152);
    EXPECT_EQ(preview.Height(), 112);
    EXPECT_EQ(form.children[2].Find("Left")->integer, 944);
    EXPECT_EQ(form.children[3].Find("Interval"), nullptr);  // the timer keeps its defaults
}
