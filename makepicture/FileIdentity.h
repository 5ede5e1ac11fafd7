// Whether two names name one file, however each is spelled: another case, a
// short name, a relative path, a link. Both files are opened and their volume
// and file index compared, as the file system knows them.
#pragma once

#include <string>

// `read` as a program reads it; `written` as MakePicture writes it, without
// WoW64's redirection. False when either cannot be opened (no such file yet).
bool NameTheSameFile(const std::wstring& read, const std::wstring& written);
