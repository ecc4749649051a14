// MFC's thread object and worker-thread start.
#pragma once
#include "winapi/basetypes.h"
#include "winapi/thread.h"

class CWnd;

typedef UINT(__cdecl* AFX_THREADPROC)(LPVOID);

// A thread of the program. Worker threads run m_pfnThreadProc(m_pThreadParams); with
// m_bAutoDelete (the default) the object deletes itself, closing m_hThread, when the
// thread ends, so callers must not touch it afterwards unless they cleared the flag.
class CWinThread {
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    virtual ~CWinThread();

    // Starts the thread (suspended with CREATE_SUSPENDED); FALSE when it cannot be started.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
    DWORD ResumeThread();
    BOOL SetThreadPriority(int nPriority);
    int GetThreadPriority();
    operator HANDLE() const { return m_hThread; }

    // User-interface threads (the application) override these; worker threads never call them.
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();

    HANDLE m_hThread;
    DWORD m_nThreadID;
    BOOL m_bAutoDelete;
    CWnd* m_pMainWnd;
    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;

private:
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
};

// Starts a worker thread at the given priority; returns its CWinThread (auto-deleting)
// or null when the thread cannot be started.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// Ends the calling worker thread, as its procedure returning nExitCode would.
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
