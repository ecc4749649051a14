// Mutexes, events and waits.
#pragma once
#include "winapi/basetypes.h"

#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 258L
#endif

#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288L
#endif

#define SYNCHRONIZE 0x00100000L
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x001F0001
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x001F0003

// Creates or opens a mutex. A named one is one lock for every process of the emulated
// machine that uses the same name (the "Global\" prefix is part of the name); when its
// holder dies, the next waiter gets WAIT_ABANDONED and owns it. Returns a handle, or null
// with the last-error code set; an existing named mutex gives ERROR_ALREADY_EXISTS
// (bInitialOwner is then ignored), a new one ERROR_SUCCESS.
// Differs: a name stays in existence for a process that opened it until that process ends,
// even after its handles are closed; security attributes are ignored (every user may open
// every name).
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
// Releases one level of ownership; FALSE with ERROR_NOT_OWNER when the caller's thread
// does not own the mutex.
BOOL ReleaseMutex(HANDLE hMutex);

// Creates an unnamed event, manual- or auto-reset.
// Differs: named events are a gap (null with ERROR_NOT_SUPPORTED).
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// Waits for any waitable kernel object (mutex, event, thread, process). Returns
// WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_ABANDONED or WAIT_FAILED with the last-error code set.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

void Sleep(DWORD dwMilliseconds);

#define CreateMutex CreateMutexW
#define CreateEvent CreateEventW
