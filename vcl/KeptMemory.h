// Memory kept from one load of a picture to the next. The frame loop loads its
// picture again every few frames, and under Wine memory the process has not
// written yet costs about ten times as much to fill as memory it has. Memory is
// kept only while at most kMostSpareBytes of it lie unused, so that a large
// picture leaves nothing large behind when a small one follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kMostSpareBytes = size_t(32) << 20;

// Whether memory of `capacity` bytes is kept for `needed` bytes.
inline bool KeepsMemory(size_t capacity, size_t needed) {
    return needed <= capacity && capacity - needed <= kMostSpareBytes;
}

// `bytes` made `size` long, for the caller to overwrite: in the memory it has
// while that is kept, else in new memory of exactly that size, which is taken
// before the old is given back (so a failure leaves `bytes` as it was).
inline void ResizeToOverwrite(std::vector<uint8_t>& bytes, size_t size) {
    if (KeepsMemory(bytes.capacity(), size)) return bytes.resize(size);
    std::vector<uint8_t> fresh(size);
    bytes.swap(fresh);
}
