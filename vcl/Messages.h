// Every text the user reads, in one place. A %s stands for a value that Fill
// puts in, in order.
#pragma once

#include <initializer_list>
#include <string>

namespace Messages {
inline constexpr wchar_t kFOpenError[] = L"Datei %s kann nicht ge\u00f6ffnet werden. %s";  // file name, system text
inline constexpr wchar_t kReadError[] = L"Stream-Lesefehler";
inline constexpr wchar_t kInvalidBitmap[] = L"Bitmap ist ung\u00fcltig";
inline constexpr wchar_t kInvalidPng[] = L"Das PNG-Bild ist ung\u00fcltig";
inline constexpr wchar_t kUnknownPictureExtension[] = L"Unbekannte Bilddatei-Erweiterung (%s)";
inline constexpr wchar_t kOutOfMemory[] = L"Zu wenig Arbeitsspeicher";
inline constexpr wchar_t kAssertionFailed[] = L"Assertion fehlgeschlagen (%s, Zeile %s)";  // file, line
inline constexpr wchar_t kInvalidLayout[] = L"Das Layout ist in Zeile %s ung\u00fcltig";
inline constexpr wchar_t kResourceNotFound[] = L"Ressource %s wurde nicht gefunden";
inline constexpr wchar_t kClassNotFound[] = L"Klasse %s nicht gefunden";
inline constexpr wchar_t kHandlerNotFound[] = L"Methode %s nicht gefunden";
inline constexpr wchar_t kWindowNotCreated[] = L"Fenster konnte nicht erzeugt werden. %s";  // system text
inline constexpr wchar_t kWindowClassNotRegistered[] =
    L"Fensterklasse %s konnte nicht registriert werden. %s";  // class name, system text
inline constexpr wchar_t kTimerNotStarted[] = L"Zeitgeber konnte nicht gestartet werden. %s";  // system text
// The graphics system gives no reason for a brush it cannot make: it ran out of objects or memory.
inline constexpr wchar_t kBrushNotCreated[] = L"Pinsel konnte nicht erzeugt werden. Zu wenig Systemressourcen";
inline constexpr wchar_t kUnknownPass[] =
    L"Der Pixel-Pass \u201e%s\u201c (%s) ist unbekannt oder auf diesem Prozessor nicht verf\u00fcgbar";  // name, variable
inline constexpr wchar_t kUnknownError[] = L"Unbekannter Fehler";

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
