// Reading the display's state from a power-setting notification's bytes.
#include "DisplayPower.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Another power setting: the power source (mains, battery), which says nothing of the display.
constexpr TPowerSettingGuid kPowerSource = {
    0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};

// Lowest byte first, whatever the byte order of the machine: 0x1234 with size 2 appends 34 12. The
// size may be at most 4, since a shift by 32 would be undefined.
void AppendLittle(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// A notification as Windows lays it out: GUID, data length, data.
std::vector<uint8_t> Setting(const TPowerSettingGuid& guid, std::vector<uint8_t> data) {
    std::vector<uint8_t> bytes;
    // The first three GUID fields are numbers and so are stored low byte first, while data4 is a
    // plain byte sequence copied in order. Writing field by field keeps struct padding out of the
    // result.
    AppendLittle(bytes, guid.data1, 4);
    AppendLittle(bytes, guid.data2, 2);
    AppendLittle(bytes, guid.data3, 2);
    bytes.insert(bytes.end(), guid.data4, guid.data4 + 8);
    // The length is taken from the data itself, so a case with the wrong size has a header that
    // truthfully says so. A Dword setting comes to 16 + 4 + 4 = 24 bytes.
    AppendLittle(bytes, uint32_t(data.size()), 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

std::vector<uint8_t> Dword(uint32_t value) {
    std::vector<uint8_t> bytes;
    AppendLittle(bytes, value, 4);
    return bytes;
}

// Works on its own copy, so the shared GUID constants stay as they are.
TPowerSettingGuid WithLastByte(TPowerSettingGuid guid, uint8_t last) {
    guid.data4[7] = last;
    return guid;
}
}  // namespace

TEST(DisplayPower, EachKindOfSetting) {
    struct Case {
        const char* what;
        std::vector<uint8_t> setting;
        TDisplayPower expected;
    };
    // The cases with a foreign GUID or a wrong length mostly carry zeros: a reader that skipped
    // either check would answer Off where Unchanged is expected.
    const Case cases[] = {
        {"display off", Setting(kConsoleDisplayState, Dword(0)), TDisplayPower::Off},
        {"display on", Setting(kConsoleDisplayState, Dword(1)), TDisplayPower::On},
        {"display dimmed, still seen", Setting(kConsoleDisplayState, Dword(2)), TDisplayPower::On},
        {"a display state of later systems", Setting(kConsoleDisplayState, Dword(3)), TDisplayPower::On},
        {"monitor off (before Windows 8)", Setting(kMonitorPowerOn, Dword(0)), TDisplayPower::Off},
        {"monitor on (before Windows 8)", Setting(kMonitorPowerOn, Dword(1)), TDisplayPower::On},
        {"another setting's 0", Setting(kPowerSource, Dword(0)), TDisplayPower::Unchanged},
        {"another setting's 1", Setting(kPowerSource, Dword(1)), TDisplayPower::Unchanged},
        {"a GUID one byte off", Setting(WithLastByte(kConsoleDisplayState, 0x48), Dword(0)),
         TDisplayPower::Unchanged},
        {"no data", Setting(kConsoleDisplayState, {}), TDisplayPower::Unchanged},
        {"one byte of data", Setting(kConsoleDisplayState, {0}), TDisplayPower::Unchanged},
        {"eight bytes of data", Setting(kConsoleDisplayState, {0, 0, 0, 0, 0, 0, 0, 0}), TDisplayPower::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a pointer is passed, so the reader can learn the data's size from nothing but the
        // length field in the header.
        EXPECT_EQ(ReadDisplayPower(c.setting.data()), c.expected);
    }
}

TEST(DisplayPower, TheBytesAsWindowsSendsThem) {
    // GUID_CONSOLE_DISPLAY_STATE {6FE69556-704A-47A0-8F24-C28D936FDA47}, 4 bytes of data.
    const uint8_t header[] = {0x56, 0x95, 0xe6, 0x6f, 0x4a, 0x70, 0xa0, 0x47, 0x8f, 0x24,
                              0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47, 0x04, 0x00, 0x00, 0x00};
    // 16 bytes of GUID and 4 of length; the data has to begin at offset 20.
    static_assert(sizeof header == kPowerSettingHeaderSize, "GUID and length");
    struct Case { uint8_t firstDataByte; TDisplayPower expected; };
    const Case cases[] = {{0, TDisplayPower::Off}, {1, TDisplayPower::On}, {2, TDisplayPower::On}};
    for (const Case& c : cases) {
        // These bytes are spelled out instead of built by Setting, so a layout mistake in that
        // helper cannot hide here.
        std::vector<uint8_t> setting(header, header + sizeof header);
        setting.insert(setting.end(), {c.firstDataByte, 0, 0, 0});
        EXPECT_EQ(ReadDisplayPower(setting.data()), c.expected) << int(c.firstDataByte);
    }
    // A value whose low byte alone is 0 is not off.
    std::vector<uint8_t> high(header, header + sizeof header);
    // Low byte first, these four bytes are 256, so the whole value has to be compared with 0.
    high.insert(high.end(), {0, 1, 0, 0});
    EXPECT_EQ(ReadDisplayPower(high.data()), TDisplayPower::On);
}
