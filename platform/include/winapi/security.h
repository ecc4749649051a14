// Users: a process's access token and starting a program as the token's user. A token holds
// the user identity of a process (uid, gid, groups) and its session environment (HOME, USER,
// DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS), as read when it was opened.
#pragma once
#include "winapi/basetypes.h"
#include "winapi/process.h"

#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_QUERY_SOURCE 0x0010
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_ADJUST_GROUPS 0x0040
#define TOKEN_ADJUST_DEFAULT 0x0080
#define TOKEN_ADJUST_SESSIONID 0x0100
#define TOKEN_READ (STANDARD_RIGHTS_READ | TOKEN_QUERY)
#define TOKEN_ALL_ACCESS                                                                                   \
    (STANDARD_RIGHTS_REQUIRED | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_IMPERSONATE | TOKEN_QUERY | \
     TOKEN_QUERY_SOURCE | TOKEN_ADJUST_PRIVILEGES | TOKEN_ADJUST_GROUPS | TOKEN_ADJUST_DEFAULT |           \
     TOKEN_ADJUST_SESSIONID)

// Opens the token of a process whose handle carries PROCESS_QUERY_INFORMATION (or the pseudo
// handle of GetCurrentProcess). FALSE with ERROR_ACCESS_DENIED when the handle lacks that right
// or the process belongs to another user and the caller is not root; ERROR_INVALID_HANDLE for
// a handle that is no process.
BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);

// CreateProcessW as the token's user: the program runs with the token's uid, gid and groups.
// With lpEnvironment null it gets the caller's environment with the token's session variables
// in place of the caller's (those the token lacks are removed): on this platform the desktop
// session is carried by those variables. Another user's token needs root: FALSE with
// ERROR_PRIVILEGE_NOT_HELD otherwise. The token needs TOKEN_ASSIGN_PRIMARY and TOKEN_DUPLICATE
// (ERROR_ACCESS_DENIED).
BOOL CreateProcessAsUserW(HANDLE hToken, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                          LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                          BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                          LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                          LPPROCESS_INFORMATION lpProcessInformation);
#define CreateProcessAsUser CreateProcessAsUserW
