#include "FrameColours.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
uint32_t* Words(uint8_t* pixels) { return reinterpret_cast<uint32_t*>(pixels); }
const uint32_t* Words(const uint8_t* pixels) { return reinterpret_cast<const uint32_t*>(pixels); }

// The row pass is given pieces of at most 2,048 pixels, about a screen's row:
// the table pass samples each piece to choose between its table and computing.
constexpr size_t kPieceLimit = 2048;

// Runs pay where they are at least this long on average (a picture of flat
// areas), and then take no more than a 16-bit number a pixel; a 16-bit number
// a pixel where the entries allow it, else a 32-bit one.
constexpr size_t kShortestRuns = 4;
constexpr size_t kMostEntries16 = size_t(1) << 16;

constexpr size_t kColourWords = (size_t(1) << 24) / 64;
constexpr uint32_t kAlpha = 0xFF000000u, kColour = 0x00FFFFFFu;

template <class T>
void Release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}
}  // namespace

void TFrameColours::Turn(uint8_t* pixels, size_t count, bool loaded) {
    if (loaded || count != count_ || state_ == State::Empty) TakeLoadedPicture(pixels, count);
    if (state_ == State::Colours) {
        TurnEveryColour(pixels);
        return;
    }
    TurnEveryPixel(pixels, count);
    Learn(pixels);
}

// The pixels of a picture just loaded: the same picture again keeps what was
// learnt of it, with its colours as loaded; another one is learnt afresh.
void TFrameColours::TakeLoadedPicture(const uint8_t* pixels, size_t count) {
    count_ = count;
    const bool same = state_ != State::Empty && count == loaded_.size() &&
                      (count == 0 || std::memcmp(pixels, loaded_.data(), count * 4) == 0);
    try {
        if (same) {
            if (state_ == State::Colours) palette_ = originals_;
            return;  // what is being learnt is of these pixels too
        }
        GiveUpLearning();  // until learnt
        if (count == 0 || BytesFor(count, 0) > mostBytes_) return Release(loaded_);
        loaded_.assign(Words(pixels), Words(pixels) + count);  // a picture of the same size takes its place
        present_.assign(kColourWords, 0);
        alphas_.reserve(kMostAlphas + 1);
        alphas_.assign(1, loaded_[0] & kAlpha);
        lastAlpha_ = alphas_[0];
        learnt_ = 0;
        state_ = State::Marking;
    } catch (const std::bad_alloc&) {
        Release(loaded_);
        GiveUpLearning();  // the row pass needs no memory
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
        GiveUpLearning();
    }
}

size_t TFrameColours::BytesFor(size_t count, size_t colours, size_t alphas) {
    // loaded_ and index_, and the shape index_ becomes; palette_, originals_ and
    // firstSeen_, and with several alphas entries_; alphas_; present_ and below_.
    const size_t entries = alphas > 1 ? alphas * colours : 0;
    return 10 * count + 12 * colours + 4 * entries + 4 * (kMostAlphas + 1) + kColourWords * 12;
}

void TFrameColours::MarkSome() {
    const size_t end = std::min(loaded_.size(), learnt_ + kLearntAFrame);
    for (size_t i = learnt_; i < end; ++i) {
        const uint32_t pixel = loaded_[i];
        if ((pixel & kAlpha) != lastAlpha_) {
            lastAlpha_ = pixel & kAlpha;
            if (std::find(alphas_.begin(), alphas_.end(), lastAlpha_) == alphas_.end()) {
                if (alphas_.size() == kMostAlphas) return GiveUpLearning();
                alphas_.push_back(lastAlpha_);
            }
        }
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
    // Beyond the pass's limit the colours' entries and their writes cost what the pass saves.
    if (colours > loaded_.size() / pixelsAColour_ || BytesFor(loaded_.size(), colours, alphas_.size()) > mostBytes_)
        return GiveUpLearning();  // the row pass is cheaper, or needs no more memory
    originals_.reserve(colours);
    for (size_t word = 0; word < kColourWords; ++word)
        for (uint64_t bits = present_[word]; bits; bits &= bits - 1)
            originals_.push_back(alphas_[0] | uint32_t(word << 6) | uint32_t(__builtin_ctzll(bits)));
    firstSeen_.resize(colours);
    index_.reserve(loaded_.size());  // its pages are written a frame's worth at a time
    lastAlpha_ = alphas_[0];
    lastSlot_ = 0;
    learnt_ = 0;
    state_ = State::Numbering;
}

// The entry of pixel `i`: its colour's number, after those of the alphas before its own.
uint32_t TFrameColours::Entry(size_t i) {
    const uint32_t pixel = loaded_[i];
    if ((pixel & kAlpha) != lastAlpha_) {
        lastAlpha_ = pixel & kAlpha;
        lastSlot_ = uint32_t(std::find(alphas_.begin(), alphas_.end(), lastAlpha_) - alphas_.begin());
    }
    const uint32_t word = pixel >> 6 & (kColourWords - 1), bit = pixel & 63;
    const uint32_t number = below_[word] + uint32_t(__builtin_popcountll(present_[word] & ((uint64_t(1) << bit) - 1)));
    firstSeen_[number] = uint32_t(i);
    return lastSlot_ * uint32_t(originals_.size()) + number;
}

void TFrameColours::NumberSome(const uint8_t* pixels) {
    const size_t end = std::min(loaded_.size(), learnt_ + kLearntAFrame);
    index_.resize(end);
    for (size_t i = learnt_; i < end; ++i)
        index_[i] = i > 0 && loaded_[i] == loaded_[i - 1] ? index_[i - 1]  // neighbours often share a colour
                                                         : Entry(i);
    learnt_ = end;
    if (learnt_ < loaded_.size()) return;

    // Every pixel of a colour has turned alike: one of them says what it is now.
    palette_.resize(originals_.size());
    for (size_t colour = 0; colour < palette_.size(); ++colour)
        palette_[colour] = (Words(pixels)[firstSeen_[colour]] & kColour) | alphas_[0];
    Release(present_), Release(below_), Release(firstSeen_);
    if (alphas_.size() > 1) entries_.resize(alphas_.size() * palette_.size());
    ChooseWrite();
    state_ = State::Colours;
}

void TFrameColours::ChooseWrite() {
    const size_t entries = palette_.size() * alphas_.size();
    const size_t runs = CountColourRuns(index_.data(), index_.size());
    if ((write_ == Write::Cheapest || write_ == Write::Runs) && runs * kShortestRuns <= index_.size()) {
        runs_ = ColourRunsOf(index_.data(), index_.size(), runs);
        Release(index_);
    } else if (write_ != Write::Numbers32 && entries <= kMostEntries16) {
        index16_.assign(index_.begin(), index_.end());
        Release(index_);
    }
}

TFrameColours::Write TFrameColours::Written() const {
    return !runs_.empty() ? Write::Runs : !index16_.empty() ? Write::Numbers16 : Write::Numbers32;
}

void TFrameColours::GiveUpLearning() {
    Release(present_), Release(below_), Release(firstSeen_), Release(index_), Release(index16_), Release(runs_),
        Release(originals_), Release(palette_), Release(entries_), Release(alphas_);
    state_ = State::EveryPixel;
}

void TFrameColours::TurnEveryPixel(uint8_t* pixels, size_t count) const {
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(count - done, kPieceLimit);
        turn_(pixels + done * 4, int(n));
        done += n;
    }
}

void TFrameColours::TurnEveryColour(uint8_t* pixels) {
    TurnEveryPixel(reinterpret_cast<uint8_t*>(palette_.data()), palette_.size());
    const uint32_t* colours = palette_.data();
    if (!entries_.empty()) {  // each colour again with each alpha
        const size_t n = palette_.size();
        for (size_t slot = 0; slot < alphas_.size(); ++slot)
            for (size_t colour = 0; colour < n; ++colour)
                entries_[slot * n + colour] = (palette_[colour] & kColour) | alphas_[slot];
        colours = entries_.data();
    }
    uint32_t* out = Words(pixels);
    if (!runs_.empty())
        writeRuns_(runs_.data(), runs_.size(), colours, out, count_);
    else if (!index16_.empty())
        WriteColours16Plain(index16_.data(), colours, out, index16_.size());
    else
        write32_(index_.data(), colours, out, index_.size());
}

size_t TFrameColours::KeptBytes() const {
    return 4 * (loaded_.capacity() + alphas_.capacity() + palette_.capacity() + originals_.capacity() +
                entries_.capacity() + index_.capacity() + below_.capacity() + firstSeen_.capacity()) +
           2 * index16_.capacity() + sizeof(ColourRun) * runs_.capacity() + 8 * present_.capacity();
}
