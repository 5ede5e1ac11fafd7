// The texts the user reads, as the exceptions and readers carry them.
#include "Messages.h"

#include <gtest/gtest.h>

#include <functional>

#include "Exceptions.h"
#include "Graphics.h"
#include "Layout.h"

TEST(Messages, EachExceptionCarriesItsText) {
    struct Case { const char* what; std::function<void()> raise; const wchar_t* text; };
    const Case cases[] = {
        {"open", [] { throw EFOpenError(L"C:\\x.bmp", L"Zugriff verweigert."); },
         L"Datei C:\\x.bmp kann nicht ge\u00f6ffnet werden. Zugriff verweigert."},
        {"read", [] { throw EReadError(); }, L"Stream-Lesefehler"},
        {"bitmap", [] { throw EInvalidGraphic(); }, L"Bitmap ist ung\u00fcltig"},
        {"memory", [] { throw EOutOfMemory(); }, L"Zu wenig Arbeitsspeicher"},
        {"assertion", [] { throw EAssertionFailed("Unit6.cpp", 42); }, L"Assertion fehlgeschlagen (Unit6.cpp, Zeile 42)"},
        {"layout", [] { ParseLayout("object A: TA\n\n X =\n"); }, L"Das Layout ist in Zeile 4 ung\u00fcltig"},
        {"png", [] { TPngImage().LoadFromBytes({1, 2, 3}); }, L"Das PNG-Bild ist ung\u00fcltig"},
        {"extension", [] { TPicture().LoadFromFile(L"Bild.%s.GIF"); }, L"Unbekannte Bilddatei-Erweiterung (.gif)"},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            // Does not throw, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.text) << c.what;
        }
    }
}

TEST(Messages, FillPutsValuesInOrderAndLeavesTheirPercentSignsAlone) {
    // Inserted text is not searched again: otherwise the second value would land in the first one
    // and give "ab und %s". As the next lines show, placeholders without a value stay, and values
    // without a placeholder are dropped.
    EXPECT_EQ(Messages::Fill(L"%s und %s", {L"a%s", L"b"}), L"a%s und b");
    EXPECT_EQ(Messages::Fill(L"nur %s", {}), L"nur %s");
    EXPECT_EQ(Messages::Fill(L"100 %", {L"x"}), L"100 %");
}
