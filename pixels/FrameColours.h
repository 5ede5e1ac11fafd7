// One frame of the whole working picture, at the cost its colours need.
//
// Each pixel's next red, green and blue depend on its own red, green and blue
// alone, and its alpha never changes; a picture holds far fewer colours than
// pixels. So once a picture's colours are known, each distinct colour is turned
// once a frame (by the row pass, over the list of colours) and every pixel is
// written from its entry: one for each colour and alpha the picture has. The
// frames are the same, byte for byte, as the row pass over every pixel.
//
// The states, in order; each frame of the first three turns every pixel with
// the row pass and learns a piece of the picture:
//   Empty      nothing looked at yet;
//   Marking    each colour is marked in a set of all 2^24, and the alphas noted;
//   Numbering  each pixel is given its entry: its alpha's, and the count of
//              colours below its own;
//   Colours    each colour turned once a frame, every pixel written from the
//              entries (as runs of one entry, or a 16- or 32-bit number a pixel,
//              whichever the picture's shape makes cheapest).
// From any of them to EveryPixel, the row pass over every pixel from then on,
// for a picture with more alphas than kMostAlphas, with more colours than pays
// (more than one for every `pixelsAColour` pixels: the cheaper the pass is a
// pixel beside the write, the fewer colours pay), that would need more memory
// than the bound, or when the system refuses memory. A picture loaded again
// goes back to Marking, or, if it is the same as before, keeps what was learnt
// of it.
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
    // A picture decoded without alpha, in a larger white frame, has two.
    static constexpr size_t kMostAlphas = 4;

    // How every pixel is written from the entries: the cheapest for the
    // picture, or (for tests and measurements) one way whenever the picture allows it.
    enum class Write { Cheapest, Runs, Numbers16, Numbers32 };

    // The fewest pixels a colour where colours pay, for a pass of unknown cost.
    static constexpr size_t kPixelsAColour = 8;

    // `pixelsAColour` (1 or more): the picture is turned colour by colour where
    // it has at most one colour for that many pixels (1: whatever its colours).
    // `write32` and `writeRuns` write 32-bit numbers and runs: a 32-bit number
    // a pixel comes with many colours, where a gather costs more than it saves.
    explicit TFrameColours(RowPass turn, size_t pixelsAColour = kPixelsAColour, Write write = Write::Cheapest,
                           ColourWrite write32 = WriteColoursPlain, RunWrite writeRuns = WidestRunWrite(),
                           size_t mostBytes = kMostBytes)
        : turn_(turn),
          pixelsAColour_(pixelsAColour < 1 ? 1 : pixelsAColour),
          write_(write),
          write32_(write32),
          writeRuns_(writeRuns),
          mostBytes_(mostBytes) {}

    // Turns every pixel (4 bytes each: blue, green, red, alpha; alpha kept) one
    // frame. `loaded`: the pixels were put there by someone else since the last
    // call (a picture loaded), so they are looked at again. Otherwise the pixels
    // must be as the previous call left them. Any count, 0 included (then
    // `pixels` may be null).
    void Turn(uint8_t* pixels, size_t count, bool loaded);

    // For measurements and tests.
    bool TurnsColours() const { return state_ == State::Colours; }
    size_t Colours() const { return palette_.size(); }
    size_t Alphas() const { return alphas_.size(); }
    Write Written() const;  // how the pixels are written, once turned colour by colour
    size_t KeptBytes() const;  // what is held from frame to frame
    // What a picture of `count` pixels, `colours` colours and `alphas` alphas needs at most.
    static size_t BytesFor(size_t count, size_t colours, size_t alphas = 1);

    // Pixels learnt a frame while the row pass turns the picture.
    static constexpr size_t kLearntAFrame = size_t(1) << 18;

private:
    enum class State { Empty, Marking, Numbering, Colours, EveryPixel };

    void TakeLoadedPicture(const uint8_t* pixels, size_t count);
    void Learn(const uint8_t* pixels);
    void MarkSome();
    void CountColours();
    void NumberSome(const uint8_t* pixels);
    uint32_t Entry(size_t i);
    void ChooseWrite();
    void GiveUpLearning();
    void TurnEveryPixel(uint8_t* pixels, size_t count) const;
    void TurnEveryColour(uint8_t* pixels);

    RowPass turn_;
    size_t pixelsAColour_;
    Write write_;
    ColourWrite write32_;
    RunWrite writeRuns_;
    size_t mostBytes_;
    State state_ = State::Empty;
    size_t count_ = 0;                 // the pixels looked at last
    std::vector<uint32_t> loaded_;     // the picture's pixels as loaded
    std::vector<uint32_t> alphas_;     // each alpha the picture has (in its place, bits 24-31)
    std::vector<uint32_t> palette_;    // each colour as it is now, with the first alpha
    std::vector<uint32_t> originals_;  // each colour as loaded, with the first alpha
    std::vector<uint32_t> entries_;    // with several alphas: each colour with each alpha
    // Each pixel's entry, in one of three shapes:
    std::vector<uint32_t> index_;      // a 32-bit number a pixel (also while numbering)
    std::vector<uint16_t> index16_;    // a 16-bit number a pixel
    std::vector<ColourRun> runs_;      // runs of pixels of one entry
    // While learning:
    std::vector<uint64_t> present_;    // a bit for each 24-bit colour the picture has
    std::vector<uint32_t> below_;      // the colours below each word of present_
    std::vector<uint32_t> firstSeen_;  // a pixel of each colour
    size_t learnt_ = 0;                // pixels marked, or numbered, so far
    uint32_t lastAlpha_ = 0, lastSlot_ = 0;  // the alpha met last, and its place in alphas_
};
