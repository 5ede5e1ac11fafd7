/*
 * Resamples a picture in two passes, across each source row and then down the columns, with
 * weights that TriangleTaps works out once for each axis. The TPictureScaler constructor finds the
 * source rows needed and sizes a ring of rows in progress. AddRow must then get those rows in
 * order without gaps, because ring slots are reused and nextOutputRow_ only moves forward. Finish
 * rounds each completed row and passes it to the sink.
 */
#include "PictureScaler.h"

#include <algorithm>
#include <cmath>
#include <utility>

AxisTaps TriangleTaps(int source, int64_t scaled, int64_t kept, int count) {
    AxisTaps taps;
    const double step = double(source) / scaled;    // source pixels per output pixel
    // Never below one pixel, so enlarging still blends neighbours.
    const double reach = std::max(1.0, step);       // the filter's half width, in source pixels
    taps.start.push_back(0);
    for (int k = 0; k < count; ++k) {
        // Reducing 4 pixels to 2 gives step 2 and reach 2. Output 0 has its centre at 1 and takes
        // pixels 0 to 2 with weights 0.75, 0.75 and 0.25, which become about 0.43, 0.43 and 0.14
        // once divided by their total.
        const double centre = (double(kept + k) + 0.5) * step;  // in source pixels, edges at whole numbers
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
            // Dividing by the total actually taken keeps brightness even at the picture's edges,
            // where part of the filter falls outside.
            for (size_t w = taps.start.back(); w < taps.weights.size(); ++w)
                taps.weights[w] = float(taps.weights[w] / total);
            taps.first.push_back(firstTaken);
        }
        taps.start.push_back(taps.weights.size());
    }
    return taps;
}

namespace {
template <class T>
size_t BytesOf(const std::vector<T>& v) {
    // Counts what is allocated, which may exceed what is in use.
    return v.capacity() * sizeof(T);
}
}  // namespace

TPictureScaler::TPictureScaler(PictureSize source, ScaledSize scaled, ScaledRect kept, RowSink sink)
    : width_(kept.width), height_(kept.height),
      across_(TriangleTaps(source.width, scaled.width, kept.x, kept.width)),
      down_(TriangleTaps(source.height, scaled.height, kept.y, kept.height)), sink_(std::move(sink)),
      row_(size_t(kept.width) * 3), finished_(size_t(kept.width) * 3) {
    firstRow_ = down_.first.front();
    endRow_ = int(EndOf(height_ - 1));
    // The most output rows one source row adds to, and the most source rows one
    // output row takes: the ring holds whichever is fewer.
    size_t mostSums = 0, mostTaps = 0;
    // `oldest` is the first output row still open when `out` begins, so out - oldest + 1 sums are
    // open together. Reducing 4 rows to 2 needs 2 sums against 3 taps, so sums are kept; enlarging
    // 2 to 4 needs 3 sums against 2 taps, so source rows are.
    for (int out = 0, oldest = 0; out < height_; ++out) {
        while (EndOf(oldest) <= size_t(down_.first[out])) ++oldest;
        mostSums = std::max(mostSums, size_t(out - oldest + 1));
        mostTaps = std::max(mostTaps, down_.Count(size_t(out)));
    }
    ringOfSums_ = mostSums <= mostTaps;
    ringRows_ = std::min(mostSums, mostTaps);
    ring_.resize(ringRows_ * row_.size());
}

void TPictureScaler::ScaleAcross(const uint8_t* bgra, float* out) const {
    for (int x = 0; x < width_; ++x) {
        float b = 0, g = 0, r = 0;
        const uint8_t* pixel = bgra + size_t(across_.first[x]) * 4;
        for (size_t t = across_.start[x]; t < across_.start[x + 1]; ++t, pixel += 4) {
            const float weight = across_.weights[t];
            b += weight * pixel[0];
            g += weight * pixel[1];
            r += weight * pixel[2];
        }
        out[3 * x] = b;
        out[3 * x + 1] = g;
        out[3 * x + 2] = r;
    }
}

void TPictureScaler::Finish(int out, const float* sums) {
    // The clamp keeps a sum that float rounding pushes past 255 from wrapping to a dark value.
    // finished_ is overwritten by the next row, so a sink must copy what it wants to keep.
    for (size_t k = 0; k < finished_.size(); ++k) finished_[k] = uint8_t(std::clamp(std::lround(sums[k]), 0L, 255L));
    sink_(out, finished_.data());
}

void TPictureScaler::AddRow(int y, const uint8_t* bgra) {
    const size_t rowFloats = row_.size();
    // Live rows are consecutive and at most ringRows_ in number, so the remainder gives each its
    // own slot.
    const auto slot = [&](size_t index) { return ring_.data() + index % ringRows_ * rowFloats; };
    if (ringOfSums_) {
        ScaleAcross(bgra, row_.data());
        // Output rows take their sources in order: those from nextOutputRow_ to the
        // last that starts here are the ones this row adds to.
        int out = nextOutputRow_;
        for (; out < height_ && down_.first[out] <= y; ++out) {
            float* sum = slot(size_t(out));
            // The slot may still hold a row already handed on, so it is cleared at the sum's first
            // source row.
            if (down_.first[out] == y) std::fill(sum, sum + rowFloats, 0.0f);
            // The index stays within this output's weights because rows that ended before y have
            // already been handed on.
            const float weight = down_.weights[down_.start[out] + size_t(y - down_.first[out])];
            for (size_t k = 0; k < rowFloats; ++k) sum[k] += weight * row_[k];
        }
        // EndOf is one past the last source row, hence y + 1; one source row may finish several
        // outputs.
        for (; nextOutputRow_ < out && EndOf(nextOutputRow_) <= size_t(y) + 1; ++nextOutputRow_)
            Finish(nextOutputRow_, slot(size_t(nextOutputRow_)));
        return;
    }
    // Source rows go straight into the ring in this mode, which leaves row_ free for the output
    // sum.
    ScaleAcross(bgra, slot(size_t(y)));
    for (; nextOutputRow_ < height_ && EndOf(nextOutputRow_) <= size_t(y) + 1; ++nextOutputRow_) {
        float* sum = row_.data();
        std::fill(sum, sum + rowFloats, 0.0f);
        const int first = down_.first[nextOutputRow_];
        for (size_t t = 0; t < down_.Count(size_t(nextOutputRow_)); ++t) {
            const float weight = down_.weights[down_.start[nextOutputRow_] + t];
            const float* source = slot(size_t(first) + t);
            for (size_t k = 0; k < rowFloats; ++k) sum[k] += weight * source[k];
        }
        Finish(nextOutputRow_, sum);
    }
}

// Memory that the sink's callable allocates for itself is not counted.
size_t TPictureScaler::HeldBytes() const {
    size_t bytes = sizeof *this;
    for (const AxisTaps* taps : {&across_, &down_})
        bytes += BytesOf(taps->first) + BytesOf(taps->start) + BytesOf(taps->weights);
    return bytes + BytesOf(ring_) + BytesOf(row_) + BytesOf(finished_);
}
