#include "PictureScaler.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
using Pixel = std::array<uint8_t, 3>;  // blue, green, red

// Scales a picture given as pixel(x, y) and returns the kept part.
std::vector<uint8_t> Scale(PictureSize source, PictureSize scaled, PictureRect kept,
                           const std::function<Pixel(int, int)>& pixel, std::vector<int>* rowsGiven = nullptr) {
    TPictureScaler scaler(source, scaled, kept);
    std::vector<uint8_t> row(size_t(source.width) * 4);
    for (int y = scaler.FirstRow(); y < scaler.EndRow(); ++y) {
        for (int x = 0; x < source.width; ++x) {
            const Pixel p = pixel(x, y);
            row[4 * x] = p[0], row[4 * x + 1] = p[1], row[4 * x + 2] = p[2], row[4 * x + 3] = 0x5A;
        }
        scaler.AddRow(y, row.data());
        if (rowsGiven) rowsGiven->push_back(y);
    }
    return scaler.Result();
}
}  // namespace

TEST(PictureScaler, TheSameSizeGivesThePictureItself) {
    const auto pixel = [](int x, int y) { return Pixel{uint8_t(x * 40), uint8_t(y * 50), uint8_t(x * y + 7)}; };
    const std::vector<uint8_t> out = Scale({5, 4}, {5, 4}, {0, 0, 5, 4}, pixel);
    ASSERT_EQ(out.size(), 5u * 4 * 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const Pixel p = pixel(x, y);
            EXPECT_EQ(out[3 * (y * 5 + x)], p[0]);
            EXPECT_EQ(out[3 * (y * 5 + x) + 1], p[1]);
            EXPECT_EQ(out[3 * (y * 5 + x) + 2], p[2]);
        }
}

TEST(PictureScaler, OneColourStaysThatColourAtAnyScale) {
    const struct {
        PictureSize source, scaled;
        PictureRect kept;
    } cases[] = {
        {{1, 1}, {1920, 1920}, {0, 420, 1920, 1080}},  // enlarged from one pixel
        {{4000, 3000}, {640, 480}, {0, 0, 640, 480}},   // shrunk by 6.25
        {{7, 5}, {13, 9}, {2, 1, 9, 7}},                // enlarged by a fraction, and cut
        {{1000, 3}, {3, 1}, {1, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width << " x " << c.source.height << " to " << c.scaled.width);
        const std::vector<uint8_t> out =
            Scale(c.source, c.scaled, c.kept, [](int, int) { return Pixel{201, 0, 255}; });
        ASSERT_EQ(out.size(), size_t(c.kept.width) * c.kept.height * 3);
        for (size_t k = 0; k < out.size(); k += 3) {
            ASSERT_EQ(out[k], 201) << k / 3;
            ASSERT_EQ(out[k + 1], 0) << k / 3;
            ASSERT_EQ(out[k + 2], 255) << k / 3;
        }
    }
}

// Halving: each output pixel's triangle reaches two source pixels to either side
// of its centre, weights 1/4, 3/4, 3/4, 1/4 (those outside the picture dropped).
TEST(PictureScaler, HalvingWeighsByTheTriangle) {
    const uint8_t row[4] = {0, 0, 255, 255};
    const std::vector<uint8_t> out = Scale({4, 1}, {2, 1}, {0, 0, 2, 1}, [&](int x, int) {
        return Pixel{row[x], uint8_t(255 - row[x]), 100};
    });
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], 36);   // (0.25 * 255) / 1.75 = 36.4
    EXPECT_EQ(out[1], 219);  // 255 - 36.4
    EXPECT_EQ(out[3], 219);  // (0.75 + 0.75) * 255 / 1.75 = 218.6
    EXPECT_EQ(out[4], 36);
    EXPECT_EQ(out[2], 100);
    EXPECT_EQ(out[5], 100);
}

TEST(PictureScaler, EnlargingInterpolatesBetweenNeighbours) {
    // 2 pixels to 4: centres at 0.25, 0.75, 1.25, 1.75 source pixels.
    const std::vector<uint8_t> out = Scale({2, 1}, {4, 1}, {0, 0, 4, 1}, [](int x, int) {
        return Pixel{uint8_t(x ? 200 : 0), 0, 0};
    });
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[0], 0);     // only the first pixel within reach: at the edge the picture does not fade
    EXPECT_EQ(out[3], 50);    // 3/4 of the first, 1/4 of the second
    EXPECT_EQ(out[6], 150);
    EXPECT_EQ(out[9], 200);
}

// A kept part in the middle needs only the rows under it: a tall picture is read,
// but only its part is held.
TEST(PictureScaler, OnlyTheRowsTheKeptPartNeeds) {
    std::vector<int> rows;
    const std::vector<uint8_t> out =
        Scale({3, 100}, {3, 100}, {0, 40, 3, 10}, [](int, int y) { return Pixel{uint8_t(y), 0, 0}; }, &rows);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 40);
    EXPECT_EQ(rows.back(), 49);
    EXPECT_EQ(out[0], 40);
    EXPECT_EQ(out[3 * 3 * 9], 49);
    // Shrunk by 4: kept row 10 covers source rows 40..43 and the triangle reaches 4 further each way.
    rows.clear();
    Scale({3, 100}, {3, 25}, {0, 10, 3, 1}, [](int, int y) { return Pixel{uint8_t(y), 0, 0}; }, &rows);
    EXPECT_EQ(rows.front(), 38);
    EXPECT_EQ(rows.back(), 45);
}
