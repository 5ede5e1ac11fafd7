// The fast frame step, four pixels at a time, for processors with SSSE3 and
// SSE4.1 (byte shuffles, blends), with the table of colours met before.
// Compiled with -msse4.1; called only after a run-time check.
#include <smmintrin.h>

#include "HueStepTablePass.h"
#include "HueStepVariants.h"
#include "StackAlignment.h"

namespace {
// For turning a known colour by a byte shuffle: by the channel of the turned
// pixel (blue, green, red) and by Order + 8 * the entry's next-sector bit, the
// byte of the pixel it comes from: the one that held the same part (largest,
// middle, smallest) in the pixel's sector. The middle one's gets kGetsChange.
struct EntryShuffles {
    static constexpr uint8_t kGetsChange = 0x40;  // a bit the byte shuffle ignores
    uint8_t from[3][16];
    constexpr EntryShuffles() : from{} {
        constexpr int sectorOfOrder[8] = {0, 3, 1, 2, 5, 4, 0, 0};  // as EntryParts
        // The bytes of V, the middle value and t1 by sector: HSVtoRGB's switch.
        constexpr int partsAt[6][3] = {{2, 1, 0}, {1, 2, 0}, {1, 0, 2}, {0, 1, 2}, {0, 2, 1}, {2, 0, 1}};
        for (int combination = 0; combination < 16; ++combination) {
            const int before = sectorOfOrder[combination % 8], after = (before + combination / 8) % 6;
            for (int part = 0; part < 3; ++part)
                from[partsAt[after][part]][combination] =
                    uint8_t(partsAt[before][part] | (part == 1 ? kGetsChange : 0));
        }
    }
};
constexpr EntryShuffles kEntryShuffles;

struct Lanes4Shuffles {
    typedef int32_t Int __attribute__((vector_size(16)));
    typedef float Float __attribute__((vector_size(16)));
    typedef uint8_t Bytes __attribute__((vector_size(16)));
    static constexpr bool kTables = false;
    static constexpr bool kShuffles = true;

    static __m128i M(Int x) { return reinterpret_cast<__m128i>(x); }
    static Int I(__m128i x) { return reinterpret_cast<Int>(x); }

    // Eight small entries, a byte each, looked up by a lane's low byte.
    template <class T>
    static Int Table(T v0, T v1, T v2, T v3, T v4, T v5, T v6, T v7) {
        Bytes table = {uint8_t(v0), uint8_t(v1), uint8_t(v2), uint8_t(v3),
                       uint8_t(v4), uint8_t(v5), uint8_t(v6), uint8_t(v7)};
        __asm__("" : "+x"(table));  // built once, not inside the loop
        return reinterpret_cast<Int>(table);
    }
    // table[index] in each lane, index 0..7.
    static Int Lookup(Int table, Int index) { return I(_mm_shuffle_epi8(M(table), M(index))) & 0xFF; }
    // Bytes times bytes summed in pairs to words, words times words summed in pairs.
    static Int MultiplyAddBytes(Int a, Int b) { return I(_mm_maddubs_epi16(M(a), M(b))); }
    static Int MultiplyAddWords(Int a, Int b) { return I(_mm_madd_epi16(M(a), M(b))); }
    // Each byte 0..15 with its bits 2-3 moved to bits 6-7.
    static Int SpreadPairs(Int x) {
        const __m128i spread = _mm_setr_epi8(0, 1, 2, 3, 64, 65, 66, 67, -128, -127, -126, -125, -64, -63, -62, -61);
        return I(_mm_shuffle_epi8(spread, M(x)));
    }
    // Each channel's byte set where the next channel (green after blue, red after
    // green, blue after red) is at least as large; alpha's byte is not a channel's.
    static __m128i NextAtLeast(Int p) {
        const __m128i next = _mm_setr_epi8(1, 2, 0, -128, 5, 6, 4, -128, 9, 10, 8, -128, 13, 14, 12, -128);
        const __m128i rotated = _mm_shuffle_epi8(M(p), next);
        return _mm_cmpeq_epi8(_mm_max_epu8(rotated, M(p)), rotated);
    }
    // OrderOf in fewer steps: the answers of NextAtLeast for blue, green and red
    // (green >= blue, red >= green, blue >= red; -1 or 0) weighted by 2, 4 and 1
    // and summed, negated.
    static Int Order(__m128i nextAtLeast) {
        const __m128i weighted = _mm_maddubs_epi16(_mm_set1_epi32(0x00010402), nextAtLeast);
        return I(_mm_madd_epi16(weighted, _mm_set1_epi16(-1)));
    }
    static Int Order(Int p) { return Order(NextAtLeast(p)); }
    // The entry of each lane's colour.
    static Int Gather(const uint8_t* table, Int index) {
        __m128i entries = _mm_cvtsi32_si128(table[index[0]]);
        entries = _mm_insert_epi8(entries, table[index[1]], 4);
        entries = _mm_insert_epi8(entries, table[index[2]], 8);
        return I(_mm_insert_epi8(entries, table[index[3]], 12));
    }

    // A known colour turned without sorting its channels, `entry` (HueStepTable.h)
    // in each lane's low byte.
    static Int TurnByEntry(Int p, Int entry) {
        const __m128i nextAtLeast = NextAtLeast(p);
        if (_mm_movemask_epi8(M(entry)) & 0x1111) return TurnByEntry(p, Order(nextAtLeast), entry);
        // No lane's sector moves on, so each pixel keeps its bytes and only the
        // middle channel changes: the one that compares with its next channel as
        // its previous channel compares with it (all three for grey, whose change
        // is 0).
        const __m128i toPrevious = _mm_setr_epi8(2, 0, 1, -128, 6, 4, 5, -128, 10, 8, 9, -128, 14, 12, 13, -128);
        const __m128i middle = _mm_cmpeq_epi8(nextAtLeast, _mm_shuffle_epi8(nextAtLeast, toPrevious));
        const __m128i toChannels = _mm_setr_epi8(0, 0, 0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128);
        const __m128i change = _mm_sub_epi8(_mm_and_si128(M(entry), _mm_set1_epi8(0x7F)), _mm_set1_epi8(kMiddleChangeBias));
        return I(_mm_add_epi8(M(p), _mm_and_si128(_mm_shuffle_epi8(change, toChannels), middle)));
    }
    // The same for any entry: the bytes moved by EntryShuffles, the new middle
    // channel changed by the entry. `order` as Order(p).
    static Int TurnByEntry(Int p, Int order, Int entry) {
        const __m128i toAllBytes = _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
        const __m128i combination = _mm_shuffle_epi8(M(order | ((entry >> 4) & 8)), toAllBytes);
        // Where each lane starts; alpha comes from itself.
        __m128i from = _mm_setr_epi8(0, 0, 0, 3, 4, 4, 4, 7, 8, 8, 8, 11, 12, 12, 12, 15);
        for (int channel = 0; channel < 3; ++channel) {
            const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kEntryShuffles.from[channel]));
            const __m128i ofChannel = _mm_set1_epi32(0xFF << 8 * channel);
            from = _mm_or_si128(from, _mm_and_si128(_mm_shuffle_epi8(table, combination), ofChannel));
        }
        const __m128i moved = _mm_shuffle_epi8(M(p), from);
        const __m128i getsChange = _mm_cmpgt_epi8(from, _mm_set1_epi8(EntryShuffles::kGetsChange - 1));
        const __m128i change = _mm_sub_epi8(_mm_and_si128(_mm_shuffle_epi8(M(entry), toAllBytes), _mm_set1_epi8(0x7F)),
                                            _mm_set1_epi8(kMiddleChangeBias));
        // Byte sums: the new middle channel is a byte, so nothing carries.
        return I(_mm_add_epi8(moved, _mm_and_si128(change, getsChange)));
    }

    // HSVtoRGB's switch as one byte shuffle of Maximum, the middle value and
    // Minimum (bytes 0, 1, 2 of a lane) into blue, green and red by sector
    // (sector 6 is sector 0).
    static Int Arrange(Int sector, Int Maximum, Int NewMiddle, Int Minimum) {
        const __m128i source = M(Maximum | NewMiddle << 8 | Minimum << 16);
        const __m128i toAllBytes = _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
        const __m128i index = _mm_add_epi8(_mm_shuffle_epi8(M(sector), toAllBytes), _mm_set1_epi32(0x08000800));
        //                                     blue by sector           green by sector
        const __m128i blueGreen = _mm_setr_epi8(2, 2, 1, 0, 0, 1, 2, 0, 1, 0, 0, 1, 2, 2, 1, 0);
        //                                     red by sector            alpha: none
        const __m128i redNone = _mm_setr_epi8(0, 1, 2, 2, 1, 0, 0, 0, -128, -128, -128, -128, -128, -128, -128, -128);
        const __m128i fromSource = _mm_blend_epi16(_mm_shuffle_epi8(blueGreen, index),
                                                   _mm_shuffle_epi8(redNone, index), 0xAA);
        const __m128i laneStart = _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
        return I(_mm_shuffle_epi8(source, _mm_add_epi8(fromSource, laneStart)));
    }

    template <class V>
    static V Select(Int mask, V yes, V no) {
        return reinterpret_cast<V>(_mm_blendv_epi8(reinterpret_cast<__m128i>(no), reinterpret_cast<__m128i>(yes), M(mask)));
    }
    static Int Abs(Int x) { return I(_mm_abs_epi32(M(x))); }
    static Float Max(Float a, Float b) { return _mm_max_ps(a, b); }
    // Conversion by the rounding mode, nearest with ties to even.
    static Int RoundToInt(Float x) { return I(_mm_cvtps_epi32(x)); }
    // Of the low 16 bits of each half of a lane.
    static Int MultiplyHigh16(Int a, Int b) { return I(_mm_mulhi_epu16(M(a), M(b))); }
    // One bit per lane, from the lane's sign.
    static unsigned LaneBits(Int mask) { return unsigned(_mm_movemask_ps(reinterpret_cast<__m128>(mask))); }
};
}  // namespace

AlignsStackForVectors void TurnHuesSse41OnTable(uint8_t* table, uint8_t* Line, int width) {
    TurnRowWithTable<Lanes4Shuffles>(Line, width, table);
}

void TurnHuesSse41(uint8_t* Line, int width) { TurnHuesSse41OnTable(HueStepTable(), Line, width); }
