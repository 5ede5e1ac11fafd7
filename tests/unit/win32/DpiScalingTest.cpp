/*
 * Checks how ScaleLayout changes a parsed form for another screen density. Font height follows the
 * density against 96, while positions and sizes follow the measured text height against the
 * layout's 13, in the form and in its children alike.
 */
#include "DpiScaling.h"

#include <gtest/gtest.h>

namespace {
LayoutObject Sample() {
    return ParseLayout(
        "object Form6: TForm6\n  ClientWidth = 1920\n  ClientHeight = 1080\n  Font.Height = -11\n"
        "  object Image1: TImage\n    Left = 0\n    Width = 1920\n    Height = 1080\n  end\n"
        "  object Label1: TLabel\n    Left = 944\n    Top = 536\n    Width = 3\n    Height = 13\n  end\n"
        "end\n");
}
}  // namespace

TEST(DpiScaling, ScalesFontByDensityAndGeometryByTextHeight) {
    LayoutObject layout = Sample();
    ScaleLayout(layout, 144, 20);  // 150 %: Tahoma's text height there is 20, not 13
    EXPECT_EQ(layout.Find("Font.Height")->integer, -17);  // -11 * 144 / 96 = -16.5, rounded away
    EXPECT_EQ(layout.Find("ClientWidth")->integer, 2954);  // 1920 * 20 / 13
    const LayoutObject& image = layout.children[0];
    EXPECT_EQ(image.Find("Width")->integer, 2954);
    EXPECT_EQ(image.Find("Height")->integer, 1662);
    // Left is 944 * 20 / 13 = 1452.3, rounded to 1452; the image's height above is 1080 * 20 / 13
    // = 1661.5, rounded to 1662.
    const LayoutObject& label = layout.children[1];
    EXPECT_EQ(label.Find("Left")->integer, 1452);
    EXPECT_EQ(label.Find("Height")->integer, 20);
}

TEST(DpiScaling, SameTextHeightKeepsTheGeometry) {
    LayoutObject layout = Sample();
    // The font gives -11 * 100 / 96 = -11.46, which rounds back to -11, and a text height of 13
    // makes the geometry factor exactly 1.
    ScaleLayout(layout, 100, 13);
    EXPECT_EQ(layout.Find("Font.Height")->integer, -11);
    EXPECT_EQ(layout.children[1].Find("Left")->integer, 944);
    EXPECT_EQ(layout.children[0].Find("Width")->integer, 1920);
}
