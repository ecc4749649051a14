// Threads and the identities of the calling thread and process.
#pragma once
#include "winapi/basetypes.h"

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259L
#endif

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN (0x7fffffff)

// Starts a thread running lpStartAddress(lpParameter); with CREATE_SUSPENDED it waits for
// ResumeThread. Returns a waitable handle (signalled when the thread ends) or null with the
// last-error code set; *lpThreadId receives the thread's id when not null.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
// Decrements the suspend count; returns the previous count, or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE hThread);
// Ends the calling thread with the given exit code.
[[noreturn]] void ExitThread(DWORD dwExitCode);
// STILL_ACTIVE while the thread runs, then the value its start routine returned.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// THREAD_PRIORITY_IDLE runs the thread under the idle scheduling class.
// Differs: every other level runs the thread in the normal class, ungraded.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
// The level last set, THREAD_PRIORITY_NORMAL by default; THREAD_PRIORITY_ERROR_RETURN on failure.
int GetThreadPriority(HANDLE hThread);
// A pseudo handle that names the calling thread in SetThreadPriority/GetThreadPriority.
HANDLE GetCurrentThread(void);

// The kernel id of the calling thread, as other tools on the machine show it.
DWORD GetCurrentThreadId(void);
DWORD GetCurrentProcessId(void);
