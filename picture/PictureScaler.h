// Scales a picture that arrives row by row, top to bottom, with a triangle
// filter whose reach grows with the reduction (each output pixel averages every
// source pixel under it when shrinking, and interpolates when enlarging). Holds
// one row of the source at a time and the part it makes, as sums: memory is
// bounded by the output, whatever the source's height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PictureLayout.h"

// One axis: for each output position, the first source position and the weights
// of it and the following ones (summing to 1).
struct AxisTaps {
    std::vector<int> first;
    std::vector<size_t> start;  // into weights; one more than outputs, the last the end
    std::vector<float> weights;
};
// `source` and `scaled` at least 1; the output positions are kept..kept+count-1
// of the scaled axis, each within [0, scaled).
AxisTaps TriangleTaps(int source, int scaled, int kept, int count);

class TPictureScaler {
public:
    TPictureScaler(PictureSize source, PictureSize scaled, PictureRect kept);

    // The source rows the kept part needs: [FirstRow(), EndRow()).
    int FirstRow() const { return firstRow_; }
    int EndRow() const { return endRow_; }
    // Row `y` of the source, from FirstRow() on in order: width pixels, 4 bytes
    // each (blue, green, red, and alpha, which is ignored: colours premultiplied
    // by alpha lie on black).
    void AddRow(int y, const uint8_t* bgra);
    // The kept part, 3 bytes a pixel (blue, green, red), rows top to bottom;
    // rounded to nearest.
    std::vector<uint8_t> Result() const;

private:
    int width_, height_;
    AxisTaps across_, down_;
    int firstRow_ = 0, endRow_ = 0;
    int nextOutputRow_ = 0;  // the first output row that a later source row may still reach
    std::vector<float> row_;   // the current source row scaled across, 3 floats a pixel
    std::vector<float> sums_;  // the kept part, 3 floats a pixel
};
