/*
 * Passes a table of HRESULTs to DescribeDecodeFailure, with the same path each time, and checks
 * the exit code and the message that come back. The codes fall into four groups: no codec,
 * unreadable, too large and damaged. The damaged group is told apart further by its words, so a
 * file cut short reads differently from an unsupported pixel format.
 */
#include "DecodeFailure.h"

#include <gtest/gtest.h>
#include <wincodec.h>

// Each failure of the imaging component, wherever in the decoding it comes, has
// one exit code and a message that says in words what is wrong with the file.
TEST(DecodeFailure, EachKindHasItsCodeAndWords) {
    const struct {
        HRESULT hr;
        MakePictureExit code;
        // A fragment to be found anywhere in the message, so the wording around it may change
        // without failing the case.
        const wchar_t* words;
    } cases[] = {
        {WINCODEC_ERR_COMPONENTNOTFOUND, kNoCodec, L"No installed codec reads"},
        {WINCODEC_ERR_UNKNOWNIMAGEFORMAT, kNoCodec, L"No installed codec reads"},
        {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), kUnreadable, L"Cannot read"},
        {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), kUnreadable, L"Cannot read"},
        {E_OUTOFMEMORY, kTooLarge, L"too large to decode here"},
        {WINCODEC_ERR_BADIMAGE, kDamaged, L"the file is damaged"},
        {WINCODEC_ERR_BADHEADER, kDamaged, L"the file is damaged"},
        {WINCODEC_ERR_FRAMEMISSING, kDamaged, L"the file is damaged"},
        {E_FAIL, kDamaged, L"the file is damaged, or of a kind of its format that this system's codec cannot decode"},
        {WINCODEC_ERR_STREAMREAD, kDamaged, L"it is cut short"},
        {WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT, kDamaged, L"this system's codec does not decode"},
        {WINCODEC_ERR_UNSUPPORTEDVERSION, kDamaged, L"this system's codec does not decode"},
    };
    for (const auto& c : cases) {
        // Puts the HRESULT in hexadecimal on a failing check, since the cases share one loop body.
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<unsigned long>(c.hr));
        const DecodeFailure failure = DescribeDecodeFailure(c.hr, L"C:\\photos\\a.jpg");
        EXPECT_EQ(failure.code, c.code);
        EXPECT_NE(failure.message.find(c.words), std::wstring::npos);
        EXPECT_NE(failure.message.find(L"C:\\photos\\a.jpg"), std::wstring::npos) << "the message names the file";
        EXPECT_EQ(failure.message.find(L"Call failed"), std::wstring::npos);
    }
}
