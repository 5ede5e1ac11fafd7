/*
 * Resamples in two passes while the source rows stream in: AddRow scales a row across into row_,
 * then adds it, weighted, to the sums of the output rows whose filter covers it. TriangleTaps
 * works out the weights of both axes in the constructor, which therefore knows the range of source
 * rows needed. Rows must come in rising order without gaps, because nextOutputRow_ never moves
 * back. Result is complete once row EndRow() - 1 has been added.
 */
#include "PictureScaler.h"

#include <algorithm>
#include <cmath>

AxisTaps TriangleTaps(int source, int scaled, int kept, int count) {
    AxisTaps taps;
    const double step = double(source) / scaled;    // source pixels per output pixel
    const double reach = std::max(1.0, step);       // the filter's half width, in source pixels
    taps.start.push_back(0);
    for (int k = 0; k < count; ++k) {
        // Going from 4000 to 1000, step and reach are both 4; output 0 has its centre at 2 and
        // takes source pixels 0 to 5, with raw weights from 0.625 at pixel 0 to 0.125 at pixel 5.
        const double centre = (kept + k + 0.5) * step;  // in source pixels, edges at whole numbers
        const int first = std::max(0, int(std::floor(centre - reach)));
        const int end = std::min(source, int(std::ceil(centre + reach)));
        double total = 0;
        int firstTaken = -1;
        for (int i = first; i < end; ++i) {
            const double weight = 1.0 - std::fabs(i + 0.5 - centre) / reach;
            if (weight <= 0) {
                if (firstTaken >= 0) break;  // past the filter's reach
                continue;
            }
            if (firstTaken < 0) firstTaken = i;
            taps.weights.push_back(float(weight));
            total += weight;
        }
        if (firstTaken < 0) {  // unreachable for centres inside the source; the nearer pixel then
            taps.weights.push_back(1.0f);
            taps.first.push_back(std::clamp(int(centre), 0, source - 1));
        } else {
            // Near an edge part of the triangle lies outside the source. Dividing by the total
            // brings the weights back to a sum of 1, without which the borders would darken.
            for (size_t w = taps.start.back(); w < taps.weights.size(); ++w)
                taps.weights[w] = float(taps.weights[w] / total);
            taps.first.push_back(firstTaken);
        }
        taps.start.push_back(taps.weights.size());
    }
    return taps;
}

TPictureScaler::TPictureScaler(PictureSize source, PictureSize scaled, PictureRect kept)
    : width_(kept.width), height_(kept.height),
      across_(TriangleTaps(source.width, scaled.width, kept.x, kept.width)),
      down_(TriangleTaps(source.height, scaled.height, kept.y, kept.height)),
      row_(size_t(kept.width) * 3), sums_(size_t(kept.width) * kept.height * 3) {
    // The first taps never decrease from one output row to the next, so the first and last output
    // rows bound the range. The kept part must therefore be at least one row high.
    firstRow_ = down_.first.front();
    const size_t lastTaps = down_.start[height_] - down_.start[height_ - 1];
    endRow_ = down_.first.back() + int(lastTaps);
}

void TPictureScaler::AddRow(int y, const uint8_t* bgra) {
    for (int x = 0; x < width_; ++x) {
        float b = 0, g = 0, r = 0;
        const uint8_t* pixel = bgra + size_t(across_.first[x]) * 4;
        for (size_t t = across_.start[x]; t < across_.start[x + 1]; ++t, pixel += 4) {
            const float weight = across_.weights[t];
            b += weight * pixel[0];
            g += weight * pixel[1];
            r += weight * pixel[2];
        }
        row_[3 * x] = b;
        row_[3 * x + 1] = g;
        row_[3 * x + 2] = r;
    }
    // Output rows take their sources in order; the first ones done with this row never need a later one.
    while (nextOutputRow_ < height_ &&
           down_.first[nextOutputRow_] + int(down_.start[nextOutputRow_ + 1] - down_.start[nextOutputRow_]) <= y)
        ++nextOutputRow_;
    // Stops at the first output row that starts below y, since the following ones start no
    // earlier.
    for (int out = nextOutputRow_; out < height_ && down_.first[out] <= y; ++out) {
        const size_t tap = down_.start[out] + size_t(y - down_.first[out]);
        if (tap >= down_.start[out + 1]) continue;
        const float weight = down_.weights[tap];
        float* sum = sums_.data() + size_t(out) * width_ * 3;
        for (size_t k = 0; k < row_.size(); ++k) sum[k] += weight * row_[k];
    }
}

std::vector<uint8_t> TPictureScaler::Result() const {
    std::vector<uint8_t> out(sums_.size());
    // Clamped before the narrowing, which would otherwise wrap a value outside 0 to 255.
    for (size_t k = 0; k < sums_.size(); ++k) out[k] = uint8_t(std::clamp(std::lround(sums_[k]), 0L, 255L));
    return out;
}
