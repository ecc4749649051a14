// An HTTP GET whose body goes straight into a file, with progress and completion hooks.
#pragma once

#include "HttpBase.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

// Expected total bytes (0 while unknown) and bytes received so far.
typedef void (*PFN_DOWNLOAD_PROGRESS)(uint32_t nTotal, uint32_t nReceived);
// 1 when the server answered 200, 0 for any other status.
typedef void (*PFN_DOWNLOAD_FINISHED)(int32_t nSuccess);

class CHttpDownload : public CHttpBase {
public:
    CHttpDownload();
    ~CHttpDownload() override;

    // GETs m_strUrl into m_strFilePath (created or truncated) on the calling thread.
    // Returns 1 for status 200 with the body written, else 0. The completion hook runs,
    // after the file is closed, only when the transfer itself went through. A hook left
    // null is skipped.
    int Download();

    // Worker-thread entry for AfxBeginThread: pParam is the CHttpDownload; the exit code
    // is the result of Download.
    static UINT DownloadThreadProc(LPVOID pParam);

    // Ends the running download at its next progress report (libcurl reports about once a
    // second even while nothing arrives) as a transfer error: the file is closed, no hook
    // runs, Download returns 0. A later Download on this object returns 0 at once, before it
    // opens the file. Any thread may call it.
    void Cancel();

    PFN_DOWNLOAD_PROGRESS m_pfnProgress;
    PFN_DOWNLOAD_FINISHED m_pfnFinished;
    std::wstring m_strUrl;
    std::wstring m_strFilePath;
    FILE* m_pFile;

private:
    static size_t WriteToFile(char* data, size_t size, size_t count, void* userdata);
    static size_t ReadFromFile(char* data, size_t size, size_t count, void* userdata);
    static int ReportProgress(void* clientp, double dltotal, double dlnow, double ultotal, double ulnow);
    void CloseFile();

    std::atomic<bool> m_bCancelled{false};
};
