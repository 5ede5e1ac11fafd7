// One frame of the whole working picture, at the cost its colours need.
//
// Each pixel's next colour depends on its own colour alone, and a picture holds
// far fewer colours than pixels. So once a picture's colours are known, each
// distinct colour is turned once a frame (by the row pass, over the list of
// colours) and every pixel is written from its colour's entry. The frames are
// the same, pixel for pixel, as the row pass over every pixel.
//
// Learning a picture's colours takes some frames, which turn every pixel with
// the row pass meanwhile: first each colour is marked in a set of all 2^24,
// then each pixel is given its colour's number, the count of colours below it.
// A picture with more colours than pays (one for every eight pixels), whose
// alpha differs from pixel to pixel, or that would need more memory than the
// bound, is always turned with the row pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ColourWrite.h"

class TFrameColours {
public:
    using RowPass = void (*)(uint8_t* Line, int width);

    // At most this much is held for a picture, learning included.
    static constexpr size_t kMostBytes = size_t(64) << 20;

    explicit TFrameColours(RowPass turn, ColourWrite write = WidestColourWrite(), size_t mostBytes = kMostBytes)
        : turn_(turn), write_(write), mostBytes_(mostBytes) {}

    // Turns every pixel (4 bytes each: blue, green, red, alpha; alpha kept) one
    // frame. `loaded`: the pixels were put there by someone else since the last
    // call (a picture loaded), so they are looked at again. Otherwise the pixels
    // must be as the previous call left them.
    void Turn(uint8_t* pixels, size_t count, bool loaded);

    // For measurements and tests.
    bool TurnsColours() const { return state_ == State::Colours; }
    size_t Colours() const { return palette_.size(); }
    size_t KeptBytes() const;  // what is held from frame to frame
    // What a picture of `count` pixels and `colours` colours needs at most.
    static size_t BytesFor(size_t count, size_t colours);

    // Pixels learnt a frame while the row pass turns the picture.
    static constexpr size_t kLearntAFrame = size_t(1) << 18;

private:
    enum class State { Empty, Marking, Numbering, Colours, EveryPixel };

    void Look(const uint8_t* pixels, size_t count);
    void Learn(const uint8_t* pixels);
    void MarkSome();
    void CountColours();
    void NumberSome(const uint8_t* pixels);
    uint32_t Number(uint32_t colour) const;
    void TurnEveryPixelFromNowOn();
    void TurnEveryPixel(uint8_t* pixels, size_t count) const;
    void TurnEveryColour(uint8_t* pixels);

    RowPass turn_;
    ColourWrite write_;
    size_t mostBytes_;
    State state_ = State::Empty;
    size_t count_ = 0;                 // the pixels looked at last
    std::vector<uint32_t> loaded_;     // the picture's pixels as loaded
    std::vector<uint32_t> palette_;    // each colour as it is now
    std::vector<uint32_t> originals_;  // each colour as loaded
    std::vector<uint32_t> index_;      // each pixel's colour
    // While learning:
    std::vector<uint64_t> present_;    // a bit for each 24-bit colour the picture has
    std::vector<uint32_t> below_;      // the colours below each word of present_
    std::vector<uint32_t> firstSeen_;  // a pixel of each colour
    size_t learnt_ = 0;                // pixels marked, or numbered, so far
};
