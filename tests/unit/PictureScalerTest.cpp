#include "PictureScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
using Pixel = std::array<uint8_t, 3>;  // blue, green, red

// Scales a picture given as pixel(x, y) and returns the kept part.
std::vector<uint8_t> Scale(PictureSize source, ScaledSize scaled, ScaledRect kept,
                           const std::function<Pixel(int, int)>& pixel, std::vector<int>* rowsGiven = nullptr) {
    std::vector<uint8_t> out(size_t(kept.width) * kept.height * 3);
    int nextRow = 0;
    TPictureScaler scaler(source, scaled, kept, [&](int y, const uint8_t* bgr) {
        EXPECT_EQ(y, nextRow++) << "rows in order, each once";
        std::copy(bgr, bgr + 3 * kept.width, out.begin() + 3 * size_t(y) * kept.width);
    });
    std::vector<uint8_t> row(size_t(source.width) * 4);
    for (int y = scaler.FirstRow(); y < scaler.EndRow(); ++y) {
        for (int x = 0; x < source.width; ++x) {
            const Pixel p = pixel(x, y);
            row[4 * x] = p[0], row[4 * x + 1] = p[1], row[4 * x + 2] = p[2], row[4 * x + 3] = 0x5A;
        }
        scaler.AddRow(y, row.data());
        if (rowsGiven) rowsGiven->push_back(y);
    }
    EXPECT_EQ(nextRow, kept.height) << "every row handed on";
    return out;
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
        PictureSize source;
        ScaledSize scaled;
        ScaledRect kept;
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

namespace {
// The scaling as its definition reads, the whole output summed at once: each
// output row the weighted sum of its source rows, each scaled across, in order.
std::vector<uint8_t> WholeSums(PictureSize source, ScaledSize scaled, ScaledRect kept,
                               const std::function<Pixel(int, int)>& pixel) {
    const AxisTaps across = TriangleTaps(source.width, scaled.width, kept.x, kept.width);
    const AxisTaps down = TriangleTaps(source.height, scaled.height, kept.y, kept.height);
    std::vector<float> sums(size_t(kept.width) * kept.height * 3, 0.0f);
    for (int out = 0; out < kept.height; ++out)
        for (size_t t = 0; t < down.Count(size_t(out)); ++t) {
            const int y = down.first[out] + int(t);
            for (int x = 0; x < kept.width; ++x) {
                float bgr[3] = {0, 0, 0};
                for (size_t a = 0; a < across.Count(size_t(x)); ++a) {
                    const Pixel p = pixel(across.first[x] + int(a), y);
                    for (int c = 0; c < 3; ++c) bgr[c] += across.weights[across.start[x] + a] * p[c];
                }
                for (int c = 0; c < 3; ++c)
                    sums[(size_t(out) * kept.width + x) * 3 + c] += down.weights[down.start[out] + t] * bgr[c];
            }
        }
    std::vector<uint8_t> out(sums.size());
    for (size_t k = 0; k < sums.size(); ++k) out[k] = uint8_t(std::clamp(std::lround(sums[k]), 0L, 255L));
    return out;
}
}  // namespace

// Row by row through its ring, the scaler makes the very bytes of the whole sums:
// shrinking (a ring of sums) and enlarging (a ring of source rows), cut or not.
TEST(PictureScaler, RowByRowTheSameAsTheWholeSums) {
    const struct {
        PictureSize source;
        ScaledSize scaled;
        ScaledRect kept;
    } cases[] = {
        {{400, 300}, {192, 144}, {0, 18, 192, 108}},  // shrunk by 2.08, cut
        {{97, 601}, {20, 124}, {0, 0, 20, 124}},      // shrunk by 4.85
        {{50, 2000}, {16, 640}, {0, 100, 16, 9}},     // shrunk by 3.125, a few rows of the middle
        {{30, 20}, {96, 64}, {0, 5, 96, 54}},         // enlarged by 3.2
        {{7, 3}, {300, 129}, {10, 20, 200, 100}},     // enlarged by 43
        {{64, 48}, {64, 48}, {0, 0, 64, 48}},         // the same size
        {{1, 200}, {9, 1800}, {0, 800, 9, 200}},      // a thin picture, enlarged
    };
    const auto pixel = [](int x, int y) {
        return Pixel{uint8_t(x * 37 + y * 11), uint8_t((x ^ y) * 5), uint8_t(x * y % 251)};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width << " x " << c.source.height << " to " << c.scaled.width
                                        << " x " << c.scaled.height);
        EXPECT_EQ(Scale(c.source, c.scaled, c.kept, pixel), WholeSums(c.source, c.scaled, c.kept, pixel));
    }
}

// What the scaler holds does not grow with the picture's size, nor with its
// output's height: printed for pictures the tool takes, up to thin ones.
TEST(PictureScaler, HoldsUnder4MBForPicturesUpTo262144ASide) {
    const struct {
        const char* name;
        PictureSize source;
        ScaledSize scaled;
        ScaledRect kept;
    } cases[] = {
        {"12000 x 9000 filling 1920 x 1080", {12000, 9000}, {1920, 1440}, {0, 180, 1920, 1080}},
        {"4000 x 3000 filling 2954 x 1662 (144 dpi)", {4000, 3000}, {2954, 2216}, {0, 277, 2954, 1662}},
        {"1 x 1 filling 1920 x 1080", {1, 1}, {1920, 1920}, {0, 420, 1920, 1080}},
        {"640 x 480 filling 1920 x 1080", {640, 480}, {1920, 1440}, {0, 180, 1920, 1080}},
        {"1 x 1,000,000 filling 2954 x 1662", {1, 1000000}, {2954, 2954000000}, {0, 1476999169, 2954, 1662}},
        {"16384 x 8192 fitting 1920 x 1080", {16384, 8192}, {1920, 960}, {0, 0, 1920, 960}},
        {"131072 x 1024 fitting 1920 x 1080", {131072, 1024}, {1920, 15}, {0, 0, 1920, 15}},
        {"1024 x 131072 fitting 1920 x 1080", {1024, 131072}, {8, 1080}, {0, 0, 8, 1080}},
        // Its filter's taps grow with the source side a shrunk axis spans: 2,149 KiB here.
        {"262144 x 512 fitting 1920 x 1080", {262144, 512}, {1920, 4}, {0, 0, 1920, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPictureScaler scaler(c.source, c.scaled, c.kept, [](int, const uint8_t*) {});
        const size_t held = scaler.HeldBytes();
        std::printf("The scaler holds %zu KiB for %s.\n", held >> 10, c.name);
        EXPECT_LT(held, size_t(4) << 20);
    }
}
