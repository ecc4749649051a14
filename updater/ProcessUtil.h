// Process and session utilities of the installation sequence: finding and closing programs by
// image name, copying folder trees, and starting a program as the logged-on user.
#pragma once

#include <afx.h>

#include <vector>

// The first process in the system's list whose image name equals imageName exactly (letter
// case counts), opened with SYNCHRONIZE and PROCESS_TERMINATE, inheritable; its id goes to
// outProcessId. nullptr when there is none or it cannot be opened. The caller closes the handle.
HANDLE FindProcessByName(const CString& imageName, DWORD& outProcessId);

// Posts WM_CLOSE to every top-level window of the first process of that name, waits up to
// 5000 ms and then ends it by force. True when it ended or was ended; false when there was no
// such process or ending it failed.
bool CloseProcessByName(const CString& imageName);

// Copies every file and subfolder of source into destination, creating folders as needed;
// failIfExists goes to every file copy. False for an empty source and at the first failing
// copy (what was copied stays).
bool CopyDirectory(const CString& source, const CString& destination, bool failIfExists);

// As CopyDirectory, but a failing copy does not end it: every file and subfolder that can be
// copied is, and the destination path of each file (or of a folder that cannot be listed)
// that cannot be goes to notCopied, in the order met. True when nothing failed.
bool CopyEveryEntry(const CString& source, const CString& destination, bool failIfExists,
                    std::vector<CString>& notCopied);

// The access token of the first "explorer.exe" (the logged-on user's shell) into outToken, to
// be closed by the caller. 0 on success, else the system error code (2 when none runs).
DWORD GetExplorerToken(HANDLE* outToken);

// Starts the program, without arguments, as the logged-on user in that user's session; does
// nothing when no such user can be found.
void RunAsLoggedOnUser(const wchar_t* programPath);
