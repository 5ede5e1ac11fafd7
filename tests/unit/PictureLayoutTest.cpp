#include "PictureLayout.h"

#include <gtest/gtest.h>

namespace {
template <class Rect>
void ExpectRect(const Rect& r, int64_t x, int64_t y, int w, int h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}
}  // namespace

TEST(PictureLayout, FillCoversTheBitmapCentredAndCutsTheRest) {
    // Fill takes the larger of the two scale factors. For 4000 x 3000 they are 1920 / 4000 = 0.48
    // and 1080 / 3000 = 0.36, so 0.48 gives 1920 x 1440, and (1440 - 1080) / 2 = 180 rows are cut
    // at the top.
    const struct {
        PictureSize picture;
        int scaledWidth, scaledHeight, keptX, keptY;
    } cases[] = {
        {{4000, 3000}, 1920, 1440, 0, 180},      // a camera's 4:3: top and bottom cut
        {{3000, 4000}, 1920, 2560, 0, 740},      // upright
        {{10000, 500}, 21600, 1080, 9840, 0},    // a panorama: the sides cut
        {{1920, 1080}, 1920, 1080, 0, 0},
        {{1, 1}, 1920, 1920, 0, 420},            // enlarged
        {{1921, 1080}, 1921, 1080, 0, 0},        // one column too wide: scaled 1 : 1, the cut rounds down
        {{1923, 1080}, 1923, 1080, 1, 0},
        {{640, 361}, 1920, 1083, 0, 1},          // rounded: 361 * 3 = 1083
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width << " x " << c.picture.height);
        const PictureLayout layout = LayOutPicture(c.picture, {1920, 1080}, Placement::Fill);
        EXPECT_EQ(layout.scaled.width, c.scaledWidth);
        EXPECT_EQ(layout.scaled.height, c.scaledHeight);
        // The kept part is measured in the scaled picture and not in the original, and has the
        // bitmap's size, so it covers the whole target one to one.
        ExpectRect(layout.kept, c.keptX, c.keptY, 1920, 1080);
        ExpectRect(layout.target, 0, 0, 1920, 1080);
    }
}

TEST(PictureLayout, FitShowsTheWholePictureCentred) {
    // Fit takes the smaller factor: 0.36 turns 4000 x 3000 into 1440 x 1080, with (1920 - 1440) /
    // 2 = 240 columns free on the left. For 100000 x 1 the height would round to 0 and is raised
    // to 1, which leaves (1080 - 1) / 2 = 539 rows above.
    const struct {
        PictureSize picture;
        int width, height, x, y;
    } cases[] = {
        {{4000, 3000}, 1440, 1080, 240, 0},
        {{3000, 4000}, 810, 1080, 555, 0},
        {{10000, 500}, 1920, 96, 0, 492},
        {{1920, 1080}, 1920, 1080, 0, 0},
        {{1, 1}, 1080, 1080, 420, 0},
        {{100000, 1}, 1920, 1, 0, 539},  // never thinner than a pixel
        {{1, 100000}, 1, 1080, 959, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width << " x " << c.picture.height);
        const PictureLayout layout = LayOutPicture(c.picture, {1920, 1080}, Placement::Fit);
        EXPECT_EQ(layout.scaled.width, c.width);
        EXPECT_EQ(layout.scaled.height, c.height);
        // Nothing is cut here, so the kept part starts at 0, 0 and the centring shows only in the
        // target. With Fill it is the other way round.
        ExpectRect(layout.kept, 0, 0, c.width, c.height);
        ExpectRect(layout.target, c.x, c.y, c.width, c.height);
    }
}

TEST(PictureLayout, ADenserScreensBitmap) {
    const PictureLayout layout = LayOutPicture({4000, 3000}, {2954, 1662}, Placement::Fill);
    EXPECT_EQ(layout.scaled.width, 2954);
    EXPECT_EQ(layout.scaled.height, 2216);  // 3000 * 2954 / 4000 = 2215.5, rounded up
    // The surplus of 2216 - 1662 = 554 rows is halved to 277.
    ExpectRect(layout.kept, 0, 277, 2954, 1662);
}

// A 3 x 2 picture upright; each orientation stores it so that the camera's
// stored pixel at StoredPoint shows at (x, y).
TEST(PictureLayout, EveryOrientationMapsUprightPixelsToStoredOnes) {
    const PictureSize upright{3, 2};
    // The stored position of upright (0, 0) and of upright (2, 0), the top corners.
    const struct {
        int orientation;
        PictureSize stored;
        PicturePoint topLeft, topRight;
    } cases[] = {
        {1, {3, 2}, {0, 0}, {2, 0}}, {2, {3, 2}, {2, 0}, {0, 0}}, {3, {3, 2}, {2, 1}, {0, 1}},
        {4, {3, 2}, {0, 1}, {2, 1}}, {5, {2, 3}, {0, 0}, {0, 2}}, {6, {2, 3}, {0, 2}, {0, 0}},
        {7, {2, 3}, {1, 2}, {1, 0}}, {8, {2, 3}, {1, 0}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        // Orientations 5 to 8 exchange width and height, so 3 x 2 upright is stored as 2 x 3.
        const PictureSize stored = StoredSize(c.orientation, upright);
        EXPECT_EQ(stored.width, c.stored.width);
        EXPECT_EQ(stored.height, c.stored.height);
        const PicturePoint topLeft = StoredPoint(c.orientation, 0, 0, upright);
        // One corner does not settle the orientation: 1 and 5 both store the top left at 0, 0. The
        // second corner tells them apart.
        const PicturePoint topRight = StoredPoint(c.orientation, 2, 0, upright);
        EXPECT_EQ(topLeft.x, c.topLeft.x);
        EXPECT_EQ(topLeft.y, c.topLeft.y);
        EXPECT_EQ(topRight.x, c.topRight.x);
        EXPECT_EQ(topRight.y, c.topRight.y);
        // Every upright pixel shows a different stored pixel, inside the stored picture.
        bool seen[6] = {};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const PicturePoint p = StoredPoint(c.orientation, x, y, upright);
                // Has to stop the test on failure, since the point becomes an index into seen on
                // the next line. Six different points inside a picture of six pixels also mean
                // that none is left out.
                ASSERT_TRUE(p.x >= 0 && p.x < stored.width && p.y >= 0 && p.y < stored.height);
                EXPECT_FALSE(seen[p.y * stored.width + p.x]);
                seen[p.y * stored.width + p.x] = true;
            }
    }
}

TEST(PictureLayout, AnUprightRectangleIsAStoredOne) {
    // A 10 x 4 upright picture, its part x 1..3, y 0..1.
    const ScaledRect part{1, 0, 3, 2};
    const struct {
        int orientation;
        ScaledRect stored;
    } cases[] = {
        {1, {1, 0, 3, 2}}, {2, {6, 0, 3, 2}}, {3, {6, 2, 3, 2}}, {4, {1, 2, 3, 2}},
        {5, {0, 1, 2, 3}}, {6, {0, 6, 2, 3}}, {7, {2, 6, 2, 3}}, {8, {2, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const ScaledRect r = StoredRect(c.orientation, part, {10, 4});
        ExpectRect(r, c.stored.x, c.stored.y, c.stored.width, c.stored.height);
    }
}

TEST(PictureLayout, TheLargestReductionThatStillCoversTheScaledPicture) {
    const struct {
        PictureSize stored;
        ScaledSize needed;
        int divisor;
    } cases[] = {
        {{12000, 9000}, {1920, 1440}, 4},  // 3000 x 2250; an eighth, 1500 x 1125, is too small
        {{4000, 3000}, {1920, 1440}, 2},   // 2000 x 1500
        {{3840, 2880}, {1920, 1440}, 2},   // exactly half
        {{3839, 2880}, {1920, 1440}, 2},   // half rounds up: 1920 x 1440
        {{3838, 2880}, {1920, 1440}, 1},   // 1919 wide: one column short
        {{1920, 1080}, {1920, 1080}, 1},
        {{20000, 1000}, {21600, 1080}, 1},  // enlarged
        {{15361, 11521}, {1920, 1440}, 8},  // an eighth rounds up to 1921 x 1441
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.width << " x " << c.stored.height);
        EXPECT_EQ(LargestReduction(c.stored, c.needed), c.divisor);
    }
    EXPECT_EQ(Reduced({15361, 11521}, 8).width, 1921);
    EXPECT_EQ(Reduced({15361, 11521}, 8).height, 1441);
}

// The scaled picture's long side passes 2^31 when a thin picture fills a dense
// screen's bitmap: it is still cut to its middle, never squashed whole.
TEST(PictureLayout, AScaledSideBeyond32BitsIsCutToItsMiddle) {
    const PictureSize bitmap{2954, 1662};  // Image1's at 144 dpi
    const struct {
        int height;
        int64_t scaledHeight;
    } cases[] = {
        {726974, 2147481196},   // 2954 * 726,974: the last below 2^31
        {726975, 2147484150},   // the first above
        {1000000, 2954000000},
        {1 << 20, int64_t(2954) << 20},  // the tallest picture taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const PictureLayout layout = LayOutPicture({1, c.height}, bitmap, Placement::Fill);
        EXPECT_EQ(layout.scaled.width, 2954);
        EXPECT_EQ(layout.scaled.height, c.scaledHeight);
        ExpectRect(layout.kept, 0, (c.scaledHeight - 1662) / 2, 2954, 1662);
        ExpectRect(layout.target, 0, 0, 2954, 1662);
        // Turned on its side, the stored picture's part is the same middle, across.
        const ScaledRect stored = StoredRect(6, layout.kept, layout.scaled);
        ExpectRect(stored, (c.scaledHeight - 1662) / 2, 0, 1662, 2954);
    }
    // Across, the same.
    const PictureLayout wider = LayOutPicture({1 << 20, 1}, {65536, 65536}, Placement::Fill);
    EXPECT_EQ(wider.scaled.width, int64_t(1) << 36);
    EXPECT_EQ(wider.kept.x, ((int64_t(1) << 36) - 65536) / 2);
}
