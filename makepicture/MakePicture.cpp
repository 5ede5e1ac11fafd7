// MakePicture.exe: turns any picture the system can decode into the saver's
// Screensaver.bmp, at the size the saver shows it. See MakePictureArguments.h.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BitmapFile.h"
#include "CommandLine.h"
#include "DecodeFailure.h"
#include "Exceptions.h"
#include "ExifOrientation.h"
#include "FileIdentity.h"
#include "FileRead.h"
#include "MakePictureArguments.h"
#include "PictureScaler.h"
#include "ReplaceFile.h"
#include "SaverBitmapSize.h"
#include "SystemError.h"
#include "SystemLibrary.h"
#include "WicPicture.h"

namespace {
// A 32-bit process holds the decoder's copy of the picture (3 to 8 bytes a pixel)
// beside its own: 2^27 pixels is 12,000 x 11,184 and room to spare.
constexpr int64_t kMostPixels = int64_t(1) << 27;
// A bitmap file larger than this is not read whole, whatever size its header states.
constexpr int64_t kMostBitmapBytes = int64_t(1) << 26;
// The rows the decoder hands over at once.
constexpr size_t kStripBytes = size_t(4) << 20;

// WriteConsoleW takes UTF-16 but works on a console alone. GetConsoleMode fails for a file or a
// pipe, which is how the two cases are told apart.
void Print(FILE* stream, const std::wstring& text) {
    HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0, written = 0;
    if (::GetConsoleMode(handle, &mode)) {
        ::WriteConsoleW(handle, text.c_str(), DWORD(text.size()), &written, nullptr);
        return;
    }
    // Redirected: UTF-8, as a pipe's reader expects.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    // The length was passed explicitly, so it counts no terminator and none is written. Empty text
    // gives length 0 and writes nothing.
    std::string utf8(size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), utf8.data(), length, nullptr, nullptr);
    ::WriteFile(handle, utf8.data(), DWORD(utf8.size()), &written, nullptr);
}

// Hands the code back so that a caller can report and leave in one return statement.
int Fail(MakePictureExit code, const std::wstring& message) {
    Print(stderr, L"MakePicture: " + message + L"\n");
    return code;
}

// The sizing call counts the terminator, the filling call does not: C:\a.jpg gives 9, then 8. A
// second result that is not smaller means the path grew in between, and the name is then used as
// it was given, as on failure.
std::wstring FullPath(const std::wstring& name) {
    const DWORD length = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length == 0) return name;
    std::wstring full(length, L'\0');
    const DWORD got = ::GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
    full.resize(got < length ? got : 0);
    return full.empty() ? name : full;
}

// A result equal to the buffer's size means the name was cut off, so the buffer doubles (260, 520,
// ...) until the result is smaller. A failure returns 0 and ends the loop with an empty name.
std::wstring ModuleFileName() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = ::GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (got < name.size()) return name.substr(0, got);
        name.resize(name.size() * 2);
    }
}

// The first bytes of the file, for its EXIF orientation.
std::vector<uint8_t> ReadHead(const std::wstring& fileName, size_t most) {
    // Empty if the file cannot be opened or read; that is not reported here. A file shorter than
    // `most` gives just the bytes it has.
    std::vector<uint8_t> head;
    HANDLE file = ::CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return head;
    head.resize(most);
    DWORD got = 0;
    if (!::ReadFile(file, head.data(), DWORD(most), &got, nullptr)) got = 0;
    head.resize(got);
    ::CloseHandle(file);
    return head;
}

// The high half is widened before the shift, since a DWORD cannot be shifted by 32: high 1 and low
// 0 give 4,294,967,296.
int64_t FileSize(const WIN32_FILE_ATTRIBUTE_DATA& data) {
    return int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

int Fail(const DecodeFailure& failure) { return Fail(failure.code, failure.message); }

int CannotWrite(const std::wstring& output, unsigned long error) {
    return Fail(kNotWritten, L"Cannot write " + output + L": " + SysErrorMessage(error) + L".");
}

// The last step of both ways to a bitmap, copied or composed. The success message is printed only
// once the file stands under its final name.
int Write(TReplacingFile& file, const std::wstring& output, const std::vector<uint8_t>& bytes,
          const std::wstring& done) {
    const unsigned long error = file.Replace(bytes);
    if (error) return CannotWrite(output, error);
    Print(stdout, done + L"\n");
    return kWritten;
}

// Returns the exit code, with its message already printed. Exceptions it does not catch itself go
// to wmain.
int MakePicture(const MakePictureArguments& arguments) {
    const std::wstring picture = FullPath(arguments.picture);
    const std::wstring output =
        FullPath(arguments.output.empty() ? ExtractFilePath(ModuleFileName()) + L"Screensaver.bmp" : arguments.output);

    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    // Asked before anything is opened, so that a missing file or a folder gets its own message
    // instead of a decoder's error.
    if (!::GetFileAttributesExW(picture.c_str(), GetFileExInfoStandard, &attributes)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            return Fail(kNoSuchFile, L"There is no file " + picture + L".");
        return Fail(kUnreadable, L"Cannot read " + picture + L": " + SysErrorMessage(error) + L".");
    }
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Fail(kNoSuchFile, picture + L" is a folder, not a picture file.");
    // Written over, the picture would be lost: the user's photo is worth more than the bitmap.
    if (NameTheSameFile(picture, output))
        return Fail(kUsage, output + L" is the picture itself: name another file to write, so that the picture "
                                     L"stays as it is.");

    // Opened before the decoding, so an output that cannot be created fails before the long work.
    // Until Replace the output's old content is untouched, and the destructor deletes the
    // temporary file on each early return.
    TReplacingFile file;
    if (const unsigned long error = file.Open(output)) return CannotWrite(output, error);

    const PictureSize bitmap = SaverBitmapSize();
    const std::wstring sizeText = std::to_wstring(bitmap.width) + L" x " + std::to_wstring(bitmap.height);

    // A bitmap the saver shows at exactly its size stays as it is, byte for byte.
    const std::vector<uint8_t> head = ReadHead(picture, kOrientationSearchBytes);
    // The head only suggests a match, at little cost. The whole file is read and checked before it
    // is copied; if that check fails, the picture goes to the decoder like any other.
    const PictureSize stated = StatedBitmapSize(head.data(), head.size());
    if (stated.width == bitmap.width && stated.height == bitmap.height && FileSize(attributes) <= kMostBitmapBytes) {
        std::vector<uint8_t> whole;
        try {
            whole = ReadFileContents(picture);
        } catch (const Exception& e) {
            return Fail(kUnreadable, e.Message());
        }
        if (IsBitmapOfSize(whole.data(), whole.size(), bitmap))
            return Write(file, output, whole,
                         L"Copied " + picture + L" as it is (" + sizeText + L") to " + output + L".");
    }

    TWicPicture decoded;
    HRESULT hr = decoded.Open(picture);
    if (FAILED(hr)) return Fail(DescribeDecodeFailure(hr, picture));

    const PictureSize stored = decoded.Size();
    // The product is taken in 64 bits, as two large sides would overflow an int. The limit on a
    // side is needed too: the product alone would let through a picture 1 pixel wide and 2^27
    // high.
    if (int64_t(stored.width) * stored.height > kMostPixels || stored.width > (1 << 20) || stored.height > (1 << 20))
        return Fail(kTooLarge, picture + L" is too large: " + std::to_wstring(stored.width) + L" x " +
                                   std::to_wstring(stored.height) + L" pixels; MakePicture takes up to " +
                                   std::to_wstring(kMostPixels) + L" pixels, at most 1,048,576 on a side.");

    // Only a JPEG's EXIF orientation is read: the imaging component does not report it.
    const int orientation = decoded.IsJpeg() ? ReadJpegOrientation(head.data(), head.size()) : 1;
    // Orientations 5 to 8 exchange width and height, and exchanging twice restores them, so
    // StoredSize serves both ways. Stored 4000 x 3000 with orientation 6 stands upright as 3000 x
    // 4000; the layout is made upright, then its scaled size is turned back.
    const PictureSize upright = StoredSize(orientation, stored);
    const PictureLayout layout = LayOutPicture(upright, bitmap, arguments.placement);
    const ScaledSize storedScaled = StoredSize(orientation, layout.scaled);
    // Has to precede DecodedSize() below: the scaler is built on the size the decoder really
    // delivers, which need not be `stored`.
    hr = decoded.Prepare(storedScaled);
    if (FAILED(hr)) return Fail(DescribeDecodeFailure(hr, picture));
    // Each row of the part goes into the bitmap as it is finished.
    TBitmapFile composed(bitmap, layout.target, orientation);
    // Scales in the stored axes, the order in which the decoder's rows come; `composed` knows the
    // orientation and puts each finished row in its place. The callback refers to `composed`,
    // which must therefore outlive the scaler.
    TPictureScaler scaler(decoded.DecodedSize(), storedScaled, StoredRect(orientation, layout.kept, layout.scaled),
                          [&](int y, const uint8_t* row) { composed.PlacePartRow(y, row); });
    // Only the rows the scaler needs are asked for, so what the layout cuts off above and below is
    // not passed on.
    hr = decoded.ReadRows(scaler.FirstRow(), scaler.EndRow(), kStripBytes,
                          [&](int y, const uint8_t* row) { scaler.AddRow(y, row); });
    // Closed before the result is looked at, so that success and failure both let go of the
    // decoder.
    decoded.Close();
    if (FAILED(hr)) return Fail(DescribeDecodeFailure(hr, picture));

    return Write(file, output, composed.Bytes(),
                 L"Wrote " + output + L" (" + sizeText + L"): " + picture +
                     (arguments.placement == Placement::Fill ? L" fills it." : L" fits it, on black."));
}
}  // namespace

int wmain() {
    // Comes first, before COM and the codecs load libraries of their own.
    LoadDllsFromSystemFolderOnly();
    std::vector<std::wstring> tokens = SplitCommandLine(::GetCommandLineW());
    // The first token is the program's own name. With no tokens at all, begin() + 1 would pass the
    // end, hence the 0.
    const MakePictureArguments arguments =
        ParseMakePictureArguments(std::vector<std::wstring>(tokens.begin() + (tokens.empty() ? 0 : 1), tokens.end()));
    if (arguments.help) {
        Print(stdout, kMakePictureUsage);
        return kWritten;
    }
    if (!arguments.error.empty()) {
        Print(stderr, L"MakePicture: " + arguments.error + L"\n" + kMakePictureUsage);
        return kUsage;
    }
    // On failure there is nothing to balance, so this return skips CoUninitialize.
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return Fail(kNoCodec, L"The Windows Imaging Component cannot be started.");
    int code;
    // The decoder is a local of MakePicture, so it is destroyed before CoUninitialize whether the
    // call returns or throws. Catching here also keeps the uninitialize on every path.
    try {
        code = MakePicture(arguments);
    } catch (const std::bad_alloc&) {
        code = Fail(kTooLarge, L"Not enough memory for " + arguments.picture + L".");
    } catch (const Exception& e) {
        code = Fail(kNotWritten, e.Message());
    }
    ::CoUninitialize();
    return code;
}
