// bench_reply MODE URL: one login reply fetched and read as the login dialog does, then the
// process's peak resident set. MODE "ansi" is the dialog's way (the body as ANSI code page
// text, read in place); "wide" goes through the wide reply of CHttpRequest::Request.
#include "HttpRequest.h"
#include "Helpers.h"
#include "LogRecord.h"
#include "ServiceEndpoints.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "ansi") != 0 && std::strcmp(argv[1], "wide") != 0)) {
        std::fprintf(stderr, "usage: bench_reply ansi|wide URL\n");
        return 2;
    }
    InitLog("veltro");
    CHttpRequest request;
    request.Init();
    std::wstring url = AnsiToWide(argv[2]);
    LoginReply reply;
    size_t size = 0;
    bool ok;
    if (std::strcmp(argv[1], "ansi") == 0) {
        std::string body;
        ok = request.RequestAnsi(url, body);
        size = body.size();
        ParseLoginReply(body, reply);
    } else {
        std::wstring body;
        ok = request.Request(url, body);
        std::string text = WideToAnsi(body);
        size = text.size();
        ParseLoginReply(text, reply);
    }
    std::printf("ok %d bytes %zu error %d session %zu peak_kib %ld\n", ok ? 1 : 0, size, reply.error,
                static_cast<size_t>(reply.session.GetLength()), PeakResidentKiB());
    return ok ? 0 : 1;
}
