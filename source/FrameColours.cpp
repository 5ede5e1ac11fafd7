#include "FrameColours.h"

#include <algorithm>
#include <cstring>

namespace {
uint32_t* Words(uint8_t* pixels) { return reinterpret_cast<uint32_t*>(pixels); }
const uint32_t* Words(const uint8_t* pixels) { return reinterpret_cast<const uint32_t*>(pixels); }

// The row pass takes an int's worth of pixels at a time.
constexpr size_t kRowLimit = size_t(1) << 20;

size_t MostColours(size_t count) { return count / 2; }

uint32_t Hash(uint32_t colour, uint32_t mask) { return (colour * 0x9E3779B1u) >> 8 & mask; }

template <class T>
void Release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}
}  // namespace

void TFrameColours::Turn(uint8_t* pixels, size_t count, bool loaded) {
    if (loaded || count != loaded_.size() || state_ == State::Empty) Look(pixels, count);
    if (state_ == State::Colours) {
        TurnEveryColour(pixels);
        return;
    }
    TurnEveryPixel(pixels, count);
    if (state_ == State::Learning) LearnSome(pixels);
}

// The pixels of a picture just loaded: the same picture again keeps what was
// learnt of it, with its colours as loaded; another one is learnt afresh.
void TFrameColours::Look(const uint8_t* pixels, size_t count) {
    const bool same = state_ != State::Empty && count == loaded_.size() &&
                      std::memcmp(pixels, loaded_.data(), count * 4) == 0;
    if (same) {
        if (state_ == State::Colours) palette_ = originals_;
        return;  // what is being learnt is of these pixels too
    }
    loaded_.assign(Words(pixels), Words(pixels) + count);
    StartLearning();
}

void TFrameColours::StartLearning() {
    palette_.clear(), originals_.clear(), firstSeen_.clear(), index_.clear();
    slots_.assign(kFirstSlots, Slot{0, 0});  // grows with the colours met
    learnt_ = 0;
    state_ = loaded_.empty() ? State::TooMany : State::Learning;
}

void TFrameColours::LearnSome(const uint8_t* pixels) {
    const size_t count = loaded_.size(), most = MostColours(count);
    const size_t end = std::min(count, learnt_ + kLearntAFrame);
    index_.resize(end);  // memory is taken as it is needed, not all in one frame
    for (size_t i = learnt_; i < end; ++i) {
        const uint32_t colour = loaded_[i];
        if (i > 0 && colour == loaded_[i - 1]) {  // neighbours often share a colour
            index_[i] = index_[i - 1];
            continue;
        }
        uint32_t s = FindSlot(colour);
        if (!slots_[s].entry) {
            if (originals_.size() == most) {
                state_ = State::TooMany;  // the row pass is cheaper
                Release(slots_), Release(firstSeen_), Release(index_), Release(originals_);
                return;
            }
            originals_.push_back(colour);
            firstSeen_.push_back(uint32_t(i));
            slots_[s] = {colour, uint32_t(originals_.size())};
            if (2 * originals_.size() > slots_.size()) {  // kept at most half full
                GrowSlots();
                s = FindSlot(colour);
            }
        }
        index_[i] = slots_[s].entry - 1;
    }
    learnt_ = end;
    if (learnt_ == count) FinishLearning(pixels);
}

uint32_t TFrameColours::FindSlot(uint32_t colour) const {
    const uint32_t mask = uint32_t(slots_.size() - 1);
    uint32_t s = Hash(colour, mask);
    while (slots_[s].entry && slots_[s].colour != colour) s = (s + 1) & mask;
    return s;
}

void TFrameColours::GrowSlots() {
    slots_.assign(2 * slots_.size(), Slot{0, 0});
    for (size_t entry = 0; entry < originals_.size(); ++entry)
        slots_[FindSlot(originals_[entry])] = {originals_[entry], uint32_t(entry + 1)};
}

void TFrameColours::FinishLearning(const uint8_t* pixels) {
    // Every pixel of a colour has turned alike: one of them says what it is now.
    palette_.resize(originals_.size());
    for (size_t entry = 0; entry < palette_.size(); ++entry) palette_[entry] = Words(pixels)[firstSeen_[entry]];
    Release(slots_), Release(firstSeen_);
    originals_.shrink_to_fit(), palette_.shrink_to_fit();
    state_ = State::Colours;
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
                firstSeen_.capacity()) +
           sizeof(Slot) * slots_.capacity();
}
