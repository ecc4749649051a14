// The shell's special folders and folder creation.
#pragma once
#include "winapi/basetypes.h"
#include "winapi/kernel.h"

#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_FLAG_CREATE 0x8000

// CSIDL_APPDATA is $XDG_CONFIG_HOME, else $HOME/.config, in the platform form; fCreate
// creates it when missing. Other folders are gaps (FALSE).
BOOL SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW

// Creates the folder and every missing folder above it. Returns ERROR_SUCCESS,
// ERROR_ALREADY_EXISTS when the folder is there already, ERROR_FILE_EXISTS when a file
// stands in its place, ERROR_BAD_PATHNAME for a relative path, or the failing step's error.
int SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath, const SECURITY_ATTRIBUTES* psa);
#define SHCreateDirectoryEx SHCreateDirectoryExW

#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161L
#endif
