// Scales a picture that arrives row by row, top to bottom, with a triangle
// filter whose reach grows with the reduction (each output pixel averages every
// source pixel under it when shrinking, and interpolates when enlarging). Each
// output row is handed on as soon as the last source row it needs is in: the
// scaler holds only the rows in progress, a few whatever the picture's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "PictureLayout.h"

// One axis: for each output position, the first source position and the weights
// of it and the following ones (summing to 1).
struct AxisTaps {
    std::vector<int> first;
    std::vector<size_t> start;  // into weights; one more than outputs, the last the end
    std::vector<float> weights;
    size_t Count(size_t output) const { return start[output + 1] - start[output]; }
};
// `source` and `scaled` at least 1; the output positions are kept..kept+count-1
// of the scaled axis, each within [0, scaled).
AxisTaps TriangleTaps(int source, int64_t scaled, int64_t kept, int count);

class TPictureScaler {
public:
    // Row `y` of the kept part (0 at its top), kept.width pixels of 3 bytes (blue,
    // green, red), rounded to nearest; valid during the call.
    using RowSink = std::function<void(int y, const uint8_t* bgr)>;

    TPictureScaler(PictureSize source, ScaledSize scaled, ScaledRect kept, RowSink sink);

    // The source rows the kept part needs: [FirstRow(), EndRow()).
    int FirstRow() const { return firstRow_; }
    int EndRow() const { return endRow_; }
    // Row `y` of the source, from FirstRow() on in order: width pixels, 4 bytes
    // each (blue, green, red, and alpha, which is ignored: colours premultiplied
    // by alpha lie on black). Hands on every output row this one finishes; after
    // the row before EndRow(), all of them are.
    void AddRow(int y, const uint8_t* bgra);

    // What the scaler holds itself, in bytes: its taps and the rows in progress.
    size_t HeldBytes() const;

private:
    void ScaleAcross(const uint8_t* bgra, float* out) const;
    void Finish(int out, const float* sums);
    size_t EndOf(int out) const { return size_t(down_.first[out]) + down_.Count(size_t(out)); }

    int width_, height_;
    AxisTaps across_, down_;
    RowSink sink_;
    int firstRow_ = 0, endRow_ = 0;
    // Shrinking, a source row adds to the few output rows under it, each summed in
    // a slot of the ring until its last source row is in. Enlarging, an output row
    // takes the few source rows around it: the ring holds those, scaled across.
    // Either way the sums are taken in the same order, so the rows are the same.
    bool ringOfSums_ = true;
    size_t ringRows_ = 0;
    std::vector<float> ring_;  // ringRows_ rows, 3 floats a pixel
    std::vector<float> row_;   // the current source row scaled across, or the output row summed
    std::vector<uint8_t> finished_;
    int nextOutputRow_ = 0;  // the first output row not yet handed on
};
