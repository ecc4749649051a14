// The shell's program launching.
#pragma once
#include "winapi/basetypes.h"
#include "winapi/process.h"

// Results below 33 are errors, as the platform returns them.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_DLLNOTFOUND 32
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#ifndef ERROR_NO_ASSOCIATION
#define ERROR_NO_ASSOCIATION 1155L
#endif

// With the verb "open" (or null) starts the program lpFile (found as CreateProcessW finds it)
// with the command-line text lpParameters, in lpDirectory (null: the caller's current folder),
// detached (a session of its own, not the caller's child) and without waiting; nShowCmd reaches
// the program as CreateProcessW's wShowWindow does. Returns a value above 32 and sets the
// last-error code to 0 on success; on failure returns SE_ERR_FNF, SE_ERR_PNF,
// SE_ERR_ACCESSDENIED or SE_ERR_NOASSOC with the matching last-error code. Documents and other
// verbs have no associations here (SE_ERR_NOASSOC).
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                        LPCWSTR lpDirectory, INT nShowCmd);
#define ShellExecute ShellExecuteW
