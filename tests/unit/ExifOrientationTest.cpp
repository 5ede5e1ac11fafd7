#include "ExifOrientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

void Put16(Bytes& out, uint16_t v, bool big) {
    out.push_back(uint8_t(big ? v >> 8 : v));
    out.push_back(uint8_t(big ? v : v >> 8));
}
void Put32(Bytes& out, uint32_t v, bool big) {
    Put16(out, uint16_t(big ? v >> 16 : v), big);
    Put16(out, uint16_t(big ? v : v >> 16), big);
}

// An EXIF TIFF block whose IFD0 has one entry before the orientation (a make) and the orientation.
Bytes Tiff(uint16_t orientation, bool big, uint16_t type = 3, uint32_t count = 1) {
    Bytes tiff = big ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    Put16(tiff, 42, big);
    Put32(tiff, 8, big);
    Put16(tiff, 2, big);
    Put16(tiff, 271, big), Put16(tiff, 2, big), Put32(tiff, 4, big), Put32(tiff, 0x00414243, big);
    Put16(tiff, 274, big), Put16(tiff, type, big), Put32(tiff, count, big);
    Put16(tiff, orientation, big), Put16(tiff, 0, big);
    Put32(tiff, 0, big);  // no next IFD
    return tiff;
}

Bytes Segment(uint8_t marker, const Bytes& body) {
    Bytes out(4 + body.size());
    out[0] = 0xFF, out[1] = marker, out[2] = uint8_t((body.size() + 2) >> 8), out[3] = uint8_t(body.size() + 2);
    std::copy(body.begin(), body.end(), out.begin() + 4);
    return out;
}

Bytes Exif(const Bytes& tiff) {
    Bytes body = {'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), tiff.begin(), tiff.end());
    return Segment(0xE1, body);
}

Bytes Jpeg(const std::vector<Bytes>& segments) {
    Bytes out = {0xFF, 0xD8};
    for (const Bytes& segment : segments) out.insert(out.end(), segment.begin(), segment.end());
    for (uint8_t b : {0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34, 0xFF, 0xD9}) out.push_back(b);
    return out;
}

int Read(const Bytes& file) { return ReadJpegOrientation(file.data(), file.size()); }
}  // namespace

TEST(ExifOrientation, EveryValueInEitherByteOrderAfterOtherSegments) {
    const Bytes jfif = Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    for (bool big : {false, true})
        for (uint16_t value = 1; value <= 8; ++value) {
            SCOPED_TRACE(testing::Message() << (big ? "big" : "little") << " endian, value " << value);
            EXPECT_EQ(Read(Jpeg({jfif, Exif(Tiff(value, big))})), value);
        }
}

TEST(ExifOrientation, AnythingElseIsAsStored) {
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"no JPEG", {0x89, 'P', 'N', 'G', 0, 0, 0, 0}},
        {"no EXIF", Jpeg({Segment(0xE0, {'J', 'F', 'I', 'F', 0})})},
        {"value 0", Jpeg({Exif(Tiff(0, false))})},
        {"value 9", Jpeg({Exif(Tiff(9, true))})},
        {"a long instead of a short", Jpeg({Exif(Tiff(6, false, 4))})},
        {"two values", Jpeg({Exif(Tiff(6, false, 3, 2))})},
        {"APP1 of another kind", Jpeg({Segment(0xE1, {'h', 't', 't', 'p', ':', '/', '/'})})},
        {"EXIF after the image data", [] {
             Bytes file = Jpeg({});
             Bytes exif = Exif(Tiff(6, false));
             file.insert(file.end() - 2, exif.begin(), exif.end());
             return file;
         }()},
        {"a wrong byte-order mark", Jpeg({Exif([] {
             Bytes tiff = Tiff(6, false);
             tiff[0] = 'X';
             return tiff;
         }())})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.file), 1);
    }
}

TEST(ExifOrientation, FillBytesBeforeAMarkerAndMarkersWithoutLength) {
    Bytes file = {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0x01};  // fill bytes, then a marker without a length
    const Bytes exif = Exif(Tiff(8, true));
    file.insert(file.end(), exif.begin(), exif.end());
    EXPECT_EQ(Read(file), 8);
}

// Every offset and length the file gives is checked against its end, from both
// sides: the entry that just fits is read, one byte less and it is refused.
TEST(ExifOrientation, TheBoundsFromBothSides) {
    const Bytes whole = Jpeg({Exif(Tiff(3, false))});
    const size_t segmentEnd = whole.size() - 8;  // the scan follows the segment
    EXPECT_EQ(Read(Bytes(whole.begin(), whole.begin() + segmentEnd)), 3) << "cut right after the segment";
    for (size_t cut = 0; cut < segmentEnd; ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(Read(Bytes(whole.begin(), whole.begin() + cut)), 1);
    }
    // The segment's own length bounds the TIFF block: shortened by the 4 bytes after
    // the orientation's entry it still holds the entry, by 5 it does not.
    for (const auto& [shorter, expected] : {std::pair{4, 3}, std::pair{5, 1}}) {
        SCOPED_TRACE(shorter);
        Bytes segment = Exif(Tiff(3, false));
        const int length = (segment[2] << 8 | segment[3]) - shorter;
        segment[2] = uint8_t(length >> 8), segment[3] = uint8_t(length);
        EXPECT_EQ(Read(Jpeg({segment})), expected);
    }
}

TEST(ExifOrientation, OffsetsThatPointOutsideAreRefused) {
    Bytes far = Tiff(6, false);
    far[4] = 0xF0, far[5] = 0xFF, far[6] = 0xFF, far[7] = 0xFF;  // IFD0 at 4 GiB - 16
    EXPECT_EQ(Read(Jpeg({Exif(far)})), 1);
    Bytes many = Tiff(6, false);
    many[8] = 0xFF, many[9] = 0xFF;  // 65535 entries, two present: the orientation is found before the end
    EXPECT_EQ(Read(Jpeg({Exif(many)})), 6);
    Bytes missing = Tiff(6, false);
    missing[8] = 0xFF, missing[9] = 0xFF;
    missing[10 + 12] = 0x99;  // the orientation entry is another tag now: the walk stops at the segment's end
    EXPECT_EQ(Read(Jpeg({Exif(missing)})), 1);
    Bytes length = Jpeg({Exif(Tiff(6, false))});
    length[4] = 0xFF, length[5] = 0xFF;  // a segment that would run past the file
    EXPECT_EQ(Read(length), 1);
    length[4] = 0, length[5] = 1;  // a length below its own two bytes
    EXPECT_EQ(Read(length), 1);
}

// IFD0 at the TIFF block's last bytes, the segment also the file's last bytes, read
// from memory of exactly its size (where the sanitized build sees a read past it):
// the block ends with the first `kept` bytes of an IFD of one entry, the orientation.
// Whole, it is read; one byte short, or only its count, a byte or nothing left, not.
TEST(ExifOrientation, AnIfdAtTheBlocksLastBytes) {
    for (bool big : {false, true})
        for (size_t kept : {14, 13, 2, 1, 0}) {
            SCOPED_TRACE(std::to_string(kept) + " bytes of IFD0" + (big ? ", big-endian" : ""));
            Bytes tiff = big ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
            Put16(tiff, 42, big);
            Put32(tiff, 8, big);  // IFD0 right after the header
            Bytes ifd;
            Put16(ifd, 1, big);
            Put16(ifd, 274, big), Put16(ifd, 3, big), Put32(ifd, 1, big), Put16(ifd, 6, big), Put16(ifd, 0, big);
            tiff.insert(tiff.end(), ifd.begin(), ifd.begin() + long(kept));
            Bytes file = {0xFF, 0xD8};
            const Bytes segment = Exif(tiff);
            file.insert(file.end(), segment.begin(), segment.end());
            const Bytes exact(file.begin(), file.end());
            EXPECT_EQ(Read(exact), kept == 14 ? 6 : 1);
        }
}
