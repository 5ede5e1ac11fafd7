// What the frame step does to each 24-bit colour, learnt as the SSE4.1 pass meets
// it in rows of near colours: one byte per colour (16 MiB), filled by the vector
// pass from the colours it computes (a quarter of a row's groups a pass).
//
// The step keeps a pixel's largest and smallest channel; it changes the middle
// one by at most 41 and either keeps the pixel's sector or moves it to the next.
// So an entry is 0 while the colour is unknown, else bit 7 set when the sector
// moves on and bits 0-6 the middle channel's change plus 64 (never 0).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kHueStepTableBytes = size_t(1) << 24;  // one per colour

constexpr uint8_t kNextSector = 0x80;
constexpr int kMiddleChangeBias = 64;

// Where a colour's entry is: bits 0-1 of each channel in bits 0-5, bits 2-3 in
// bits 6-11, the rest above, so that near colours share cache lines (4 x 4 x 4
// colours) and pages (16 x 16 x 16).
inline uint32_t EntryIndex(uint8_t Blue, uint8_t Green, uint8_t Red) {
    const uint32_t line = (Blue & 3u) | (Green & 3u) << 2 | (Red & 3u) << 4;
    const uint32_t lines = (Blue >> 2 & 3u) | (Green >> 2 & 3u) << 2 | (Red >> 2 & 3u) << 4;
    const uint32_t pages = uint32_t(Blue >> 4) | uint32_t(Green >> 4) << 4 | uint32_t(Red >> 4) << 8;
    return line | lines << 6 | pages << 12;
}

// The table, allocated and zeroed on first use (the system hands out the pages
// as they are first written); nullptr if that allocation failed.
uint8_t* HueStepTable();

// Forgets every entry (for tests and the benchmark's first frames).
void ClearHueStepTable();

// Writes each page of a table once, keeping its entries, so that the system
// hands the pages out now rather than while a frame is being turned.
void TouchTablePages(uint8_t* table);

// The table allocated and its pages touched, before the first frame.
void PrepareHueStepTable();
