// Text conversions, the updater's folders, whole-file reading and the process presence test.
#pragma once

#include <afx.h>

#include <string>

// UTF-8 (zero-terminated) to wide text; an empty result when the text cannot be measured.
std::wstring Utf8ToWide(const char* utf8);
// Wide text to the system ANSI code page; characters the code page lacks become its default
// character. The result holds exactly the converted bytes, no terminator.
std::string WideToAnsi(const wchar_t* wide);
std::string WideToAnsi(const std::wstring& wide);
std::string WideToAnsi(const CString& wide);

#if FOUNDATION_FOR_UPDATER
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
