// The HTTP layer's handling of whatever a server answers: the input's first byte chooses
// CHttpRequest::Request or CHttpDownload::Download, the rest is sent as the whole reply by a
// server of this process on a loopback port, which then closes the connection. The same
// reply is fetched once more with a bare libcurl transfer of the same defaults, and the layer
// must agree with it:
//   Request: true exactly for status 200, the body then returned whole (up to its first zero
//   byte, as the layer reads it); false leaves the caller's text alone.
//   Download: the file holds exactly the body that arrived, on every road; a transfer error
//   returns 0 and calls no hook; otherwise the completion hook runs once with 1 for status 200
//   and 0 for any other, and Download returns the same; the received counts never go down
//   and, when the transfer went through, never pass what arrived; every total is 0 or the low
//   32 bits of the announced length (as the double libcurl hands over holds it).
// The undefined-behaviour checks watch the conversions of the progress figures.
#include "HttpDownload.h"
#include "HttpRequest.h"

#include <curl/curl.h>

#include "FuzzWorld.h"
#include "Helpers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string g_folder;
std::string g_url;
std::wstring g_target;      // the download's file, as the updater names it
std::string g_targetLinux;  // the same file for the fixture's reads

// The server: every connection gets the current reply after its request has arrived.
std::mutex g_lock;
std::string g_reply;

// The layer's ERROR records also go to the C library's standard error stream; while the layer
// runs, that stream writes nowhere, so the fuzzer's output (and the sanitizers', which write
// to the descriptor itself) stays readable.
FILE* g_quiet = nullptr;
struct Quiet {
    Quiet() : saved(stderr) {
        if (g_quiet) stderr = g_quiet;
    }
    ~Quiet() { stderr = saved; }
    FILE* saved;
};

void Serve(int listener) {
    for (;;) {
        int c = accept(listener, nullptr, nullptr);
        if (c < 0) continue;
        // The request ends with an empty line; a client that gives up early ends it too.
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        std::string reply;
        {
            std::lock_guard<std::mutex> g(g_lock);
            reply = g_reply;
        }
        for (size_t sent = 0; sent < reply.size();) {
            ssize_t n = send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        shutdown(c, SHUT_WR);
        // Drain what the client still sends, so closing never resets what it has not read.
        for (;;) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0 || recv(c, buf, sizeof buf, 0) <= 0) break;
        }
        close(c);
    }
}

struct Reference {
    CURLcode result = CURLE_OK;
    long status = 0;
    curl_off_t length = -1;
    std::string body;
};

size_t Collect(char* data, size_t size, size_t count, void* userdata) {
    static_cast<std::string*>(userdata)->append(data, size * count);
    return size * count;
}

Reference Fetch() {
    Reference r;
    CURL* h = curl_easy_init();
    if (!h) fuzzworld::Broken("libcurl gives a handle");
    curl_easy_setopt(h, CURLOPT_URL, g_url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);
    r.result = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &r.length);
    curl_easy_cleanup(h);
    return r;
}

// What the download's hooks saw. Plain functions without context, as the updater's hooks.
struct Seen {
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    int finishedCalls = 0;
    int32_t finished = -1;
} g_seen;

void OnProgress(uint32_t total, uint32_t received) {
    g_seen.progress.emplace_back(total, received);
}
void OnFinished(int32_t success) {
    ++g_seen.finishedCalls;
    g_seen.finished = success;
}

void CheckRequest(const Reference& ref) {
    CHttpRequest request;
    {
        Quiet quiet;
        request.Init();
    }
    const std::wstring kUntouched = L"untouched";
    std::wstring reply = kUntouched;
    bool ok;
    {
        Quiet quiet;
        ok = request.Request(Utf8ToWide(g_url.c_str()), reply);
        request.Cleanup();
    }
    FUZZ_CHECK(ok == (ref.status == 200),
               "Request " + std::string(ok ? "true" : "false") + " for status " + std::to_string(ref.status));
    if (ok)
        FUZZ_CHECK(reply == Utf8ToWide(ref.body.c_str()), "the body returned whole");
    else
        FUZZ_CHECK(reply == kUntouched, "a failed request leaves the reply alone");
}

void CheckDownload(const Reference& ref) {
    g_seen = Seen();
    CHttpDownload download;
    download.m_pfnProgress = &OnProgress;
    download.m_pfnFinished = &OnFinished;
    download.Init();
    download.m_strUrl = Utf8ToWide(g_url.c_str());
    download.m_strFilePath = g_target;
    int result;
    {
        Quiet quiet;
        result = download.Download();
        download.Cleanup();
    }

    std::string file = fuzzworld::ReadWhole(g_targetLinux);
    FUZZ_CHECK(file == ref.body, "the file holds " + std::to_string(file.size()) + " bytes of the " +
                                     std::to_string(ref.body.size()) + " that arrived");
    if (ref.result != CURLE_OK) {
        FUZZ_CHECK(result == 0 && g_seen.finishedCalls == 0, "a transfer error calls no hook");
    } else {
        int want = ref.status == 200 ? 1 : 0;
        FUZZ_CHECK(g_seen.finishedCalls == 1 && g_seen.finished == want && result == want,
                   "status " + std::to_string(ref.status) + ": result " + std::to_string(result) + ", hook " +
                       std::to_string(g_seen.finished) + " called " + std::to_string(g_seen.finishedCalls) +
                       " times");
    }
    // libcurl hands the figures over as doubles, which hold a length past 2^53 only rounded;
    // the low 32 bits are those of the figure as handed over.
    uint32_t announced =
        ref.length >= 0 ? static_cast<uint32_t>(static_cast<uint64_t>(static_cast<double>(ref.length))) : 0;
    uint32_t last = 0;
    for (const auto& p : g_seen.progress) {
        FUZZ_CHECK(p.first == 0 || p.first == announced,
                   "total " + std::to_string(p.first) + " for an announced " + std::to_string(ref.length));
        FUZZ_CHECK(p.second >= last,
                   "received " + std::to_string(p.second) + " after " + std::to_string(last));
        // A body libcurl refuses to hand over (an encoding it does not know) still counts as
        // received; a transfer that went through has handed over all it counted.
        if (ref.result == CURLE_OK)
            FUZZ_CHECK(p.second <= file.size(), "received " + std::to_string(p.second) + " of " +
                                                    std::to_string(file.size()) + " in the file");
        last = p.second;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One set-up of libcurl held for the whole run, so the objects' Cleanup never tears down
    // the library between inputs.
    curl_global_init(CURL_GLOBAL_ALL);
    g_folder = fuzzworld::MakeTempFolder("fuzz_http_reply");
    fuzzworld::UsePrivateMachine(g_folder);
    g_quiet = std::fopen("/dev/null", "w");
    g_targetLinux = g_folder + "/package.bin";
    g_target = Utf8ToWide(g_targetLinux.c_str());

    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        fuzzworld::Broken("a loopback server listens");
    g_url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/vlt/apps/veltro.exe";
    std::thread(Serve, listener).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_reply.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    }
    Reference ref = Fetch();
    if (data[0] & 1)
        CheckDownload(ref);
    else
        CheckRequest(ref);
    // The records of failed transfers fall back to the machine's c:\log.txt; keep it small.
    static unsigned runs = 0;
    if (++runs % 1024 == 0) truncate((g_folder + "/root/drive_c/log.txt").c_str(), 0);
    return 0;
}
