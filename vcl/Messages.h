// Every text the user reads, in one place. A %s stands for a value that Fill
// puts in, in order.
#pragma once

#include <initializer_list>
#include <string>

namespace Messages {
inline constexpr wchar_t FOpenError[] = L"Datei %s kann nicht ge\u00f6ffnet werden. %s";  // file name, system text
inline constexpr wchar_t ReadError[] = L"Stream-Lesefehler";
inline constexpr wchar_t InvalidBitmap[] = L"Bitmap ist ung\u00fcltig";
inline constexpr wchar_t InvalidPng[] = L"Das PNG-Bild ist ung\u00fcltig";
inline constexpr wchar_t UnknownPictureExtension[] = L"Unbekannte Bilddatei-Erweiterung (%s)";
inline constexpr wchar_t OutOfMemory[] = L"Zu wenig Arbeitsspeicher";
inline constexpr wchar_t AssertionFailed[] = L"Assertion fehlgeschlagen (%s, Zeile %s)";  // file, line
inline constexpr wchar_t InvalidLayout[] = L"Das Layout ist in Zeile %s ung\u00fcltig";
inline constexpr wchar_t ResourceNotFound[] = L"Ressource %s wurde nicht gefunden";
inline constexpr wchar_t ClassNotFound[] = L"Klasse %s nicht gefunden";
inline constexpr wchar_t HandlerNotFound[] = L"Methode %s nicht gefunden";
inline constexpr wchar_t WindowNotCreated[] = L"Fenster konnte nicht erzeugt werden";
inline constexpr wchar_t UnknownError[] = L"Unbekannter Fehler";

// The pattern with each %s replaced by the next value; values are not searched.
inline std::wstring Fill(const wchar_t* pattern, std::initializer_list<std::wstring> values) {
    std::wstring text;
    auto value = values.begin();
    for (const wchar_t* p = pattern; *p; ++p) {
        if (p[0] == L'%' && p[1] == L's' && value != values.end()) {
            text += *value++;
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}
}  // namespace Messages
