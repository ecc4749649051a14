// Text conversions, the updater's folders, whole-file reading and the process presence test.
#pragma once

#include <afx.h>

#include <string>

// UTF-8 (zero-terminated) to wide text; an empty result when the text cannot be measured.
std::wstring Utf8ToWide(const char* utf8);
// UTF-8 text up to its first zero byte in the system ANSI code page: exactly the bytes of
// WideToAnsi(Utf8ToWide(text)), without ever holding the whole text as wide characters. Text
// that is already valid in the code page is handed back in its own buffer.
std::string Utf8ToAnsi(std::string utf8);
// Wide text to the system ANSI code page; characters the code page lacks become its default
// character. The result holds exactly the converted bytes, no terminator.
std::string WideToAnsi(const wchar_t* wide);
std::string WideToAnsi(const std::wstring& wide);
std::string WideToAnsi(const CString& wide);
// System ANSI code page text to wide text: the whole zero-terminated text, or exactly the
// bytes of a std::string. An empty result when the text cannot be converted.
std::wstring AnsiToWide(const char* ansi);
std::wstring AnsiToWide(const std::string& ansi);

// The folder `levels` steps up from the running program file, with a trailing backslash:
// 1 is the program's own folder, 2 the folder above it. Each step cuts the path before its
// last backslash and leaves a path without one as it is. The program's path is never cut
// short, however long it is.
CString GetProgramFolder(int levels);

#if SHARED_FOR_UPDATER
// The user's roaming application-data folder with a trailing backslash; "\" alone when the
// shell cannot tell it.
CString GetAppDataPath();
// Overrides the installation folder (a trailing backslash is added when missing); false,
// with nothing changed, for an empty text.
bool SetInstallDir(const CString& dir);
// The override when set, else the folder above the running program's folder, with a
// trailing backslash.
CString GetInstallDir();
// Replaces out with the bytes of the file at path (system ANSI code page); false, with out
// unchanged, when the file cannot be opened. A read error throws CFileException*.
bool ReadFileToString(const char* path, std::string& out);
// The text after the last backslash; empty when path has none.
CString GetFileNameOfPath(const CString& path);
#endif

// True when a process other than the caller has an image name containing name
// (case-sensitive substring, compared in the system ANSI code page).
bool IsProcessRunning(const char* name);
