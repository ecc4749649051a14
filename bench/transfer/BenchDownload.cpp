// bench_download URL PATH: one CHttpDownload of URL into PATH, as the updater runs it but
// on the calling thread (an idle-priority worker only measures the machine's other load).
#include "HttpDownload.h"
#include "LogRecord.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

uint32_t g_lastReceived = 0;
int32_t g_finished = -1;

void OnProgress(uint32_t, uint32_t received) {
    g_lastReceived = received;
}
void OnFinished(int32_t ok) {
    g_finished = ok;
}

std::wstring Widen(const char* s) {
    return std::wstring(s, s + std::strlen(s));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_download URL PATH\n");
        return 2;
    }
    InitLog("update");
    CHttpDownload download;
    download.m_pfnProgress = OnProgress;
    download.m_pfnFinished = OnFinished;
    download.Init();
    download.m_strUrl = Widen(argv[1]);
    download.m_strFilePath = Widen(argv[2]);
    int result = download.Download();
    std::printf("result %d finished %d received %u\n", result, g_finished, g_lastReceived);
    return result == 1 ? 0 : 1;
}
