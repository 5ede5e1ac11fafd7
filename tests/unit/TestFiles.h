// Test data files, found relative to the project root (the tests' working folder).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "PixelImage.h"

// A reader's answer in a failing check: the status and the check that refused the file.
inline void PrintTo(const DecodeResult& result, std::ostream* out) {
    *out << "status " << int(result.status) << " (" << result.reason << ")";
}

inline const std::string kTestPictures = "tests/data/bmp/";

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary PPM (P6, maxval 255) as RGB bytes; width 0 when unreadable.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

inline RgbPicture ReadPpm(const std::string& path) {
    RgbPicture picture;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> picture.width >> picture.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255) return {};
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
    return picture;
}

// The names of the files in a folder of tests/data/bmp, sorted.
inline std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kTestPictures + folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file of its own in the temporary folder, removed with the object; Write
// replaces what it holds.
class TempFile {
public:
    TempFile() : path_(std::filesystem::temp_directory_path() /
                       ("velorin-test-" + std::to_string(std::random_device{}()) + ".bmp")) {}
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void Write(const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void Remove() const {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::wstring Name() const { return path_.wstring(); }

private:
    std::filesystem::path path_;
};
