// Private profile (".ini") files, kept in the ANSI code page.
#pragma once
#include "winapi/basetypes.h"
#include "winapi/kernel.h"

// Copies the value of key in section (names match regardless of case; the value is
// trimmed and one pair of enclosing quotes removed) or lpDefault into the buffer, cut to
// nSize-1 characters. Returns the characters copied without terminator. A null key lists
// the section's keys, a null section lists the sections, each terminated, the list ending
// in a second terminator; a list that does not fit returns nSize-2.
// Differs: reading takes no part in file sharing (a handle that refuses readers does not
// keep it out).
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
// The key's value as a decimal number (leading blanks, a sign, digits), 0 for a value below
// zero, or nDefault when the key is missing.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
// Sets key in section, creating the file and the section as needed and leaving every other
// line as it was, rewriting the file in place (same file, owner and mode). A null value
// deletes the key, a null key the whole section. FALSE with ERROR_SHARING_VIOLATION when a
// handle refuses others reading or writing the file.
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);

#define GetPrivateProfileString GetPrivateProfileStringW
#define GetPrivateProfileInt GetPrivateProfileIntW
#define WritePrivateProfileString WritePrivateProfileStringW
