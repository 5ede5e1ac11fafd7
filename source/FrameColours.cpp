#include "FrameColours.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
uint32_t* Words(uint8_t* pixels) { return reinterpret_cast<uint32_t*>(pixels); }
const uint32_t* Words(const uint8_t* pixels) { return reinterpret_cast<const uint32_t*>(pixels); }

// The row pass is given rows of a screen's length: the table pass samples
// each row to choose between its table and computing.
constexpr size_t kRowLimit = 2048;

// Beyond one colour for every eight pixels (a photo has about one for every
// two), the colours' entries and their gathered writes cost what the pass saves.
size_t MostColours(size_t count) { return count / 8; }

constexpr size_t kColourWords = (size_t(1) << 24) / 64;
constexpr uint32_t kAlpha = 0xFF000000u;

template <class T>
void Release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}
}  // namespace

void TFrameColours::Turn(uint8_t* pixels, size_t count, bool loaded) {
    if (loaded || count != count_ || state_ == State::Empty) Look(pixels, count);
    if (state_ == State::Colours) {
        TurnEveryColour(pixels);
        return;
    }
    TurnEveryPixel(pixels, count);
    Learn(pixels);
}

// The pixels of a picture just loaded: the same picture again keeps what was
// learnt of it, with its colours as loaded; another one is learnt afresh.
void TFrameColours::Look(const uint8_t* pixels, size_t count) {
    count_ = count;
    const bool same = state_ != State::Empty && count == loaded_.size() &&
                      std::memcmp(pixels, loaded_.data(), count * 4) == 0;
    try {
        if (same) {
            if (state_ == State::Colours) palette_ = originals_;
            return;  // what is being learnt is of these pixels too
        }
        TurnEveryPixelFromNowOn();  // until learnt
        if (count == 0 || BytesFor(count, 0) > mostBytes_) return Release(loaded_);
        loaded_.assign(Words(pixels), Words(pixels) + count);  // a picture of the same size takes its place
        present_.assign(kColourWords, 0);
        learnt_ = 0;
        state_ = State::Marking;
    } catch (const std::bad_alloc&) {
        Release(loaded_);
        TurnEveryPixelFromNowOn();  // the row pass needs no memory
    }
}

void TFrameColours::Learn(const uint8_t* pixels) {
    try {
        if (state_ == State::Marking)
            MarkSome();
        else if (state_ == State::Numbering)
            NumberSome(pixels);
    } catch (const std::bad_alloc&) {
        Release(loaded_);
        TurnEveryPixelFromNowOn();
    }
}

size_t TFrameColours::BytesFor(size_t count, size_t colours) {
    // loaded_ and index_; palette_, originals_ and firstSeen_; present_ and below_.
    return 8 * count + 12 * colours + kColourWords * 12;
}

void TFrameColours::MarkSome() {
    const size_t end = std::min(loaded_.size(), learnt_ + kLearntAFrame);
    const uint32_t alpha = loaded_[0] & kAlpha;
    for (size_t i = learnt_; i < end; ++i) {
        const uint32_t pixel = loaded_[i];
        if ((pixel & kAlpha) != alpha) return TurnEveryPixelFromNowOn();  // one entry a colour keeps one alpha
        present_[pixel >> 6 & (kColourWords - 1)] |= uint64_t(1) << (pixel & 63);
    }
    learnt_ = end;
    if (learnt_ == loaded_.size()) CountColours();
}

void TFrameColours::CountColours() {
    below_.resize(kColourWords);
    uint32_t colours = 0;
    for (size_t word = 0; word < kColourWords; ++word) {
        below_[word] = colours;
        colours += uint32_t(__builtin_popcountll(present_[word]));
    }
    if (colours > MostColours(loaded_.size()) || BytesFor(loaded_.size(), colours) > mostBytes_)
        return TurnEveryPixelFromNowOn();  // the row pass is cheaper, or needs no more memory
    const uint32_t alpha = loaded_[0] & kAlpha;
    originals_.reserve(colours);
    for (size_t word = 0; word < kColourWords; ++word)
        for (uint64_t bits = present_[word]; bits; bits &= bits - 1)
            originals_.push_back(alpha | uint32_t(word << 6) | uint32_t(__builtin_ctzll(bits)));
    firstSeen_.resize(colours);
    index_.reserve(loaded_.size());  // its pages are written a frame's worth at a time
    learnt_ = 0;
    state_ = State::Numbering;
}

uint32_t TFrameColours::Number(uint32_t colour) const {
    const uint32_t word = colour >> 6 & (kColourWords - 1), bit = colour & 63;
    return below_[word] + uint32_t(__builtin_popcountll(present_[word] & ((uint64_t(1) << bit) - 1)));
}

void TFrameColours::NumberSome(const uint8_t* pixels) {
    const size_t end = std::min(loaded_.size(), learnt_ + kLearntAFrame);
    index_.resize(end);
    for (size_t i = learnt_; i < end; ++i) {
        if (i > 0 && loaded_[i] == loaded_[i - 1]) {  // neighbours often share a colour
            index_[i] = index_[i - 1];
            continue;
        }
        const uint32_t number = Number(loaded_[i]);
        index_[i] = number;
        firstSeen_[number] = uint32_t(i);
    }
    learnt_ = end;
    if (learnt_ < loaded_.size()) return;

    // Every pixel of a colour has turned alike: one of them says what it is now.
    palette_.resize(originals_.size());
    for (size_t entry = 0; entry < palette_.size(); ++entry) palette_[entry] = Words(pixels)[firstSeen_[entry]];
    Release(present_), Release(below_), Release(firstSeen_);
    state_ = State::Colours;
}

void TFrameColours::TurnEveryPixelFromNowOn() {
    Release(present_), Release(below_), Release(firstSeen_), Release(index_), Release(originals_), Release(palette_);
    state_ = State::EveryPixel;
}

void TFrameColours::TurnEveryPixel(uint8_t* pixels, size_t count) const {
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(count - done, kRowLimit);
        turn_(pixels + done * 4, int(n));
        done += n;
    }
}

void TFrameColours::TurnEveryColour(uint8_t* pixels) {
    TurnEveryPixel(reinterpret_cast<uint8_t*>(palette_.data()), palette_.size());
    uint32_t* out = Words(pixels);
    const uint32_t* colours = palette_.data();
    write_(index_.data(), colours, out, index_.size());
}

size_t TFrameColours::KeptBytes() const {
    return 4 * (loaded_.capacity() + palette_.capacity() + originals_.capacity() + index_.capacity() +
                below_.capacity() + firstSeen_.capacity()) +
           8 * present_.capacity();
}
