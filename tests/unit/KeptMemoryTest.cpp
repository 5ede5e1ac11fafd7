#include "KeptMemory.h"

#include <gtest/gtest.h>

#include "FileRead.h"
#include "TestFiles.h"

TEST(KeptMemory, KeptWhileItFitsAndLittleOfItLiesUnused) {
    struct Case { size_t capacity, needed; bool kept; };
    const Case cases[] = {
        {1000, 1000, true},
        {1000, 1001, false},                        // too small
        {1000, 0, true},
        {kMostSpareBytes + 8, 8, true},             // just within the spare
        {kMostSpareBytes + 9, 8, false},            // one byte beyond it
        {kMostSpareBytes, 0, true},
        {kMostSpareBytes + 1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepsMemory(c.capacity, c.needed), c.kept) << c.capacity << " for " << c.needed;
}

TEST(KeptMemory, ResizingToOverwriteKeepsOrReplacesTheMemory) {
    struct Case { size_t from, to; bool sameMemory; };
    const Case cases[] = {
        {4096, 4096, true}, {4096, 100, true}, {4096, 0, true},
        {4096, 4097, false},                           // grows: new memory
        {kMostSpareBytes + 200, 100, false},           // would leave more than the spare unused
        {kMostSpareBytes + 100, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        std::vector<uint8_t> bytes(c.from, 7);
        const uint8_t* memory = bytes.data();
        ResizeToOverwrite(bytes, c.to);
        EXPECT_EQ(bytes.size(), c.to);
        EXPECT_EQ(bytes.data() == memory, c.sameMemory);
        EXPECT_LE(bytes.capacity(), c.to + kMostSpareBytes);
    }
}

TEST(FileRead, ReadsEachFileWholeIntoTheMemoryOfTheLast) {
    TempFile file;
    std::vector<uint8_t> bytes;
    const uint8_t* memory = nullptr;
    // Each file read after a larger one: exactly its bytes, in the same memory.
    for (size_t size : {300000u, 300000u, 123457u, 1u, 0u}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> written(size);
        for (size_t i = 0; i < size; ++i) written[i] = uint8_t(i * 7 + size);
        file.Write(written);
        ReadFileContents(file.Name(), bytes);
        EXPECT_EQ(bytes, written);
        if (memory) {
            EXPECT_EQ(bytes.data(), memory);
        }
        memory = bytes.data();
    }
    // A larger file takes new memory and is read whole too.
    const std::vector<uint8_t> larger(500000, 0x5A);
    file.Write(larger);
    ReadFileContents(file.Name(), bytes);
    EXPECT_EQ(bytes, larger);
}

// A large picture replaced by a small one: the small file's read keeps the large
// one's memory only while at most kMostSpareBytes of it would lie unused, from
// both sides of that bound.
TEST(FileRead, AFileReadAfterALargeOneKeepsAtMostTheSpareUnused) {
    TempFile file;
    std::vector<uint8_t> bytes;
    auto read = [&](size_t size) {
        file.Write(std::vector<uint8_t>(size, uint8_t(size)));
        ReadFileContents(file.Name(), bytes);
        ASSERT_EQ(bytes.size(), size);
        EXPECT_EQ(bytes.front(), uint8_t(size));
        EXPECT_EQ(bytes.back(), uint8_t(size));
        EXPECT_LE(bytes.capacity(), size + kMostSpareBytes) << "more memory kept than the spare";
    };
    const size_t large = kMostSpareBytes + (size_t(8) << 20);
    read(large);
    const uint8_t* memory = bytes.data();
    const size_t smallestKept = bytes.capacity() - kMostSpareBytes;
    read(smallestKept);
    EXPECT_EQ(bytes.data(), memory) << "a file within the spare took new memory";
    read(smallestKept - 1);
    EXPECT_NE(bytes.data(), memory);
    read(large);
    read(4096);
}
