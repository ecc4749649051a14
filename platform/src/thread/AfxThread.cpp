// The framework's thread class, CWinThread, and AfxBeginThread.
#include <afx.h>

namespace {

thread_local CWinThread* t_currentWinThread = nullptr;

DWORD WINAPI WinThreadEntry(LPVOID raw) {
    CWinThread* thread = static_cast<CWinThread*>(raw);
    t_currentWinThread = thread;
    UINT code;
    if (thread->m_pfnThreadProc != nullptr) {
        code = thread->m_pfnThreadProc(thread->m_pThreadParams);
    } else if (thread->InitInstance()) {
        code = static_cast<UINT>(thread->Run());
    } else {
        code = static_cast<UINT>(thread->ExitInstance());
    }
    t_currentWinThread = nullptr;
    if (thread->m_bAutoDelete) delete thread;
    return code;
}

}  // namespace

CWinThread::CWinThread() : CWinThread(nullptr, nullptr) {}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_hThread(NULL),
      m_nThreadID(0),
      m_bAutoDelete(TRUE),
      m_pMainWnd(NULL),
      m_pfnThreadProc(pfnThreadProc),
      m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
    if (m_hThread != NULL) CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    // Always start suspended, so m_hThread and m_nThreadID are set before a short thread
    // can end and delete this object.
    DWORD id = 0;
    HANDLE h = ::CreateThread(lpSecurityAttrs, nStackSize, WinThreadEntry, this,
                              dwCreateFlags | CREATE_SUSPENDED, &id);
    if (h == NULL) return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(h);
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    return ::ResumeThread(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int nPriority) {
    return ::SetThreadPriority(m_hThread, nPriority);
}

int CWinThread::GetThreadPriority() {
    return ::GetThreadPriority(m_hThread);
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::ExitInstance() {
    return 0;
}

int CWinThread::Run() {
    return ExitInstance();
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    CWinThread* thread = new CWinThread(pfnThreadProc, pParam);
    if (pfnThreadProc == nullptr ||
        !thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        if (pfnThreadProc == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
        delete thread;
        return NULL;
    }
    // The procedure's first instruction already runs at the requested level.
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}

void AfxEndThread(UINT nExitCode, BOOL bDelete) {
    CWinThread* thread = t_currentWinThread;
    t_currentWinThread = nullptr;
    if (thread != nullptr && bDelete && thread->m_bAutoDelete) delete thread;
    ExitThread(nExitCode);
}
