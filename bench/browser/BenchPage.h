// The page both contenders load, the loopback server that serves it, and the statistics.
#pragma once
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

constexpr int kLoads = 30;
constexpr int kCalls = 300;

inline const char* BenchPage() {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>bench</title>"
           "<script>function count() { return 42; }</script></head>"
           "<body><p>A small local page.</p></body></html>";
}

class BenchServer {
public:
    BenchServer() {
        m_server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(BenchPage(), "text/html; charset=utf-8");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~BenchServer() {
        m_server.stop();
        m_thread.join();
    }
    // A distinct address per load, so no load is answered from the engine's memory of the last.
    std::string Url(int i) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/page?n=" + std::to_string(i);
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

inline void Report(const char* contender, std::vector<double> loadsMs, std::vector<double> callsUs) {
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    auto p90 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() * 9 / 10];
    };
    std::printf(
        "%s: navigate to complete median %.1f ms (p90 %.1f, %zu loads); script call median %.0f us (p90 "
        "%.0f, %zu calls)\n",
        contender, median(loadsMs), p90(loadsMs), loadsMs.size(), median(callsUs), p90(callsUs),
        callsUs.size());
}
