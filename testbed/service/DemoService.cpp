// demo_service: the web service the programs talk to, for tests and the demo.
//
//   demo_service --port N [--package PATH] [--log PATH] [--accounts PATH]
//
// Binds 127.0.0.1 only (N = 0 picks a free port) and prints "listening 127.0.0.1:<port>"
// once it accepts connections. Every request outside /_testbed/ is recorded as
// "GET <target>" (the target exactly as it came on the request line), readable at
// /_testbed/requests and appended to the --log file. /_testbed/package?mode=M chooses
// how the package at /vlt/apps/veltro.exe is served next, so tests can make the
// service misbehave in the ways a real network does. The login call and its accounts (an
// SQLite database at --accounts, in memory without it) are in LoginRoutes.cpp, the pages the browser shows in
// UserRoutes.cpp. SIGTERM or SIGINT end it cleanly.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoginRoutes.h"
#include "UserRoutes.h"

namespace {

std::atomic<bool> g_stopping{false};

// How the package is served; changed through /_testbed/package.
enum class PackageMode { Ok, NotFound, NoLength, Cut, Slow, Stall };

struct Testbed {
    std::mutex lock;
    std::vector<std::string> requests;
    std::string logPath;
    std::string packagePath;
    PackageMode mode = PackageMode::Ok;
    size_t slowPiece = 4096;
    int slowDelayMs = 100;

    void Record(const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back(line);
        if (!logPath.empty()) {
            std::ofstream log(logPath, std::ios::app | std::ios::binary);
            log << line << '\n';
        }
    }
};

bool ParseMode(const std::string& text, PackageMode& mode) {
    static const struct {
        const char* name;
        PackageMode mode;
    } kModes[] = {
        {"ok", PackageMode::Ok},   {"404", PackageMode::NotFound}, {"nolength", PackageMode::NoLength},
        {"cut", PackageMode::Cut}, {"slow", PackageMode::Slow},    {"stall", PackageMode::Stall}};
    for (const auto& m : kModes) {
        if (text == m.name) {
            mode = m.mode;
            return true;
        }
    }
    return false;
}

// Sleeps in short steps so that a stopping server is never held up by a pause.
bool PauseMs(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (g_stopping) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
    }
    return !g_stopping;
}

size_t ParamSize(const httplib::Request& req, const char* key, size_t fallback) {
    if (!req.has_param(key)) return fallback;
    return static_cast<size_t>(std::strtoull(req.get_param_value(key).c_str(), nullptr, 10));
}

// The byte at offset i of every generated body: a pattern that reveals lost, doubled or
// reordered pieces, unlike a run of one repeated byte.
inline char PatternByte(size_t i) {
    return static_cast<char>('a' + (i * 7 + i / 251) % 26);
}

// Streams a generated body of `length` bytes in pieces; `delayMs` between pieces.
bool WritePattern(httplib::DataSink& sink, size_t offset, size_t length, size_t piece, int delayMs) {
    std::vector<char> buf(piece);
    size_t end = offset + length;
    for (size_t pos = offset; pos < end;) {
        size_t n = std::min(piece, end - pos);
        for (size_t i = 0; i < n; ++i) buf[i] = PatternByte(pos + i);
        if (!sink.write(buf.data(), n)) return false;
        pos += n;
        if (delayMs > 0 && pos < end && !PauseMs(delayMs)) return false;
    }
    return true;
}

const char kErrorPage[] =
    "<html><head><title>404 Not Found</title></head>"
    "<body><h1>Not Found</h1><p>The requested file was not found.</p></body></html>\n";

void ServePackage(Testbed& tb, const httplib::Request&, httplib::Response& res) {
    PackageMode mode;
    std::string path;
    size_t piece;
    int delayMs;
    {
        std::lock_guard<std::mutex> guard(tb.lock);
        mode = tb.mode;
        path = tb.packagePath;
        piece = tb.slowPiece;
        delayMs = tb.slowDelayMs;
    }
    std::FILE* probe = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (mode == PackageMode::NotFound || !probe) {
        if (probe) std::fclose(probe);
        res.status = 404;
        res.set_content(kErrorPage, "text/html");
        return;
    }
    std::fseek(probe, 0, SEEK_END);
    size_t size = static_cast<size_t>(std::ftell(probe));
    std::fclose(probe);

    // The file is opened again inside the provider so that each reply reads the package
    // as it is at that moment and no descriptor outlives the reply.
    auto streamFile = [path, size](httplib::DataSink& sink, size_t limit, size_t chunk, int pauseMs) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        std::vector<char> buf(chunk);
        size_t sent = 0;
        bool ok = true;
        while (ok && sent < limit) {
            size_t n = std::fread(buf.data(), 1, std::min(chunk, limit - sent), f);
            if (n == 0) break;
            ok = sink.write(buf.data(), n);
            sent += n;
            if (ok && pauseMs > 0 && sent < size) ok = PauseMs(pauseMs);
        }
        std::fclose(f);
        return ok && sent == size;
    };

    switch (mode) {
        case PackageMode::Ok:
            res.set_content_provider(size, "application/octet-stream",
                                     [streamFile, size](size_t offset, size_t, httplib::DataSink& sink) {
                                         return offset == 0 && streamFile(sink, size, 64 * 1024, 0);
                                     });
            break;
        case PackageMode::NoLength:
            res.set_chunked_content_provider("application/octet-stream",
                                             [streamFile, size](size_t, httplib::DataSink& sink) {
                                                 // Small pieces so that a reply of any size comes
                                                 // in several chunks.
                                                 bool ok = streamFile(sink, size, 1024, 0);
                                                 if (ok) sink.done();
                                                 return ok;
                                             });
            break;
        case PackageMode::Cut:
            // The full length is announced, then half the body is sent and the provider gives
            // up: the server drops the connection mid-body.
            res.set_content_provider(size, "application/octet-stream",
                                     [streamFile, size](size_t, size_t, httplib::DataSink& sink) {
                                         streamFile(sink, size / 2, 1024, 0);
                                         return false;
                                     });
            break;
        case PackageMode::Slow:
            res.set_content_provider(
                size, "application/octet-stream",
                [streamFile, size, piece, delayMs](size_t offset, size_t, httplib::DataSink& sink) {
                    return offset == 0 && streamFile(sink, size, piece, delayMs);
                });
            break;
        case PackageMode::Stall:
            res.set_content_provider(size, "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink&) {
                                         while (PauseMs(1000)) {
                                         }
                                         return false;
                                     });
            break;
        case PackageMode::NotFound:
            break;
    }
}

void AddTestbedRoutes(httplib::Server& svr, Testbed& tb) {
    svr.Get("/_testbed/requests", [&tb](const httplib::Request&, httplib::Response& res) {
        std::string text;
        {
            std::lock_guard<std::mutex> guard(tb.lock);
            for (const auto& line : tb.requests) text += line + "\n";
        }
        res.set_content(text, "text/plain");
    });
    svr.Get("/_testbed/reset", [&tb](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> guard(tb.lock);
        tb.requests.clear();
        res.set_content("ok\n", "text/plain");
    });
    svr.Get("/_testbed/package", [&tb](const httplib::Request& req, httplib::Response& res) {
        PackageMode mode;
        if (!ParseMode(req.get_param_value("mode"), mode)) {
            res.status = 400;
            res.set_content("unknown mode\n", "text/plain");
            return;
        }
        std::lock_guard<std::mutex> guard(tb.lock);
        tb.mode = mode;
        tb.slowPiece = std::max<size_t>(1, ParamSize(req, "piece", 4096));
        tb.slowDelayMs = static_cast<int>(ParamSize(req, "delay", 100));
        res.set_content("ok\n", "text/plain");
    });
}

// Replies of every shape a client must cope with, for the transfer layer's own tests.
void AddTestRoutes(httplib::Server& svr) {
    svr.Get("/test/empty",
            [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    // ?n=<count>: pieces "<i>:" followed by i*1000 copies of letter i and a line break,
    // each its own chunk, with a pause between them so that they arrive separately.
    svr.Get("/test/chunked", [](const httplib::Request& req, httplib::Response& res) {
        size_t count = ParamSize(req, "n", 5);
        res.set_chunked_content_provider("text/plain", [count](size_t, httplib::DataSink& sink) {
            for (size_t i = 0; i < count; ++i) {
                std::string piece =
                    std::to_string(i) + ":" + std::string(i * 1000, static_cast<char>('a' + i % 26)) + "\n";
                if (!sink.write(piece.data(), piece.size())) return false;
                if (!PauseMs(10)) return false;
            }
            sink.done();
            return true;
        });
    });
    // ?text=<percent-encoded UTF-8>: that text as the UTF-8 body.
    svr.Get("/test/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_param_value("text"), "text/plain; charset=utf-8");
    });
    svr.Get("/test/redirect", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/test/empty");
        res.set_content("moved\n", "text/plain");
    });
    svr.Get("/test/404", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(kErrorPage, "text/html");
    });
    // ?n=<length>&sent=<bytes>: announces n bytes, sends the first `sent`, then drops the
    // connection.
    svr.Get("/test/cut", [](const httplib::Request& req, httplib::Response& res) {
        size_t length = ParamSize(req, "n", 1000);
        size_t sent = std::min(length, ParamSize(req, "sent", length / 2));
        res.set_content_provider(length, "text/plain", [sent](size_t, size_t, httplib::DataSink& sink) {
            WritePattern(sink, 0, sent, 1024, 0);
            return false;
        });
    });
    // ?n=<length>&piece=<bytes>&delay=<ms>: a body with its length, in pieces with pauses.
    svr.Get("/test/slow", [](const httplib::Request& req, httplib::Response& res) {
        size_t length = ParamSize(req, "n", 4096);
        size_t piece = std::max<size_t>(1, ParamSize(req, "piece", 512));
        int delay = static_cast<int>(ParamSize(req, "delay", 100));
        res.set_content_provider(length, "application/octet-stream",
                                 [length, piece, delay](size_t offset, size_t, httplib::DataSink& sink) {
                                     return offset == 0 && WritePattern(sink, 0, length, piece, delay);
                                 });
    });
    // ?n=<length>[&chunked=1]: n generated bytes, with a length or chunked.
    svr.Get("/test/bytes", [](const httplib::Request& req, httplib::Response& res) {
        size_t length = ParamSize(req, "n", 0);
        if (req.has_param("chunked")) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [length](size_t, httplib::DataSink& sink) {
                                                 bool ok = WritePattern(sink, 0, length, 16384, 0);
                                                 if (ok) sink.done();
                                                 return ok;
                                             });
            return;
        }
        res.set_content_provider(length, "application/octet-stream",
                                 [length](size_t offset, size_t, httplib::DataSink& sink) {
                                     return WritePattern(sink, offset, length - offset, 64 * 1024, 0);
                                 });
    });
}

const char kReportPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Veltro</title></head>"
    "<body><h1>Veltro</h1><p>Report received.</p></body></html>\n";

int Usage() {
    std::fprintf(stderr, "usage: demo_service --port N [--package PATH] [--log PATH] [--accounts PATH]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Testbed tb;
    int port = -1;
    std::string accountsPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        if (arg == "--port") {
            char* end = nullptr;
            long p = std::strtol(value.c_str(), &end, 10);
            if (*end || p < 0 || p > 65535) return Usage();
            port = static_cast<int>(p);
        } else if (arg == "--package") {
            tb.packagePath = value;
        } else if (arg == "--log") {
            tb.logPath = value;
        } else if (arg == "--accounts") {
            accountsPath = value;
        } else {
            return Usage();
        }
    }
    if (port < 0) return Usage();
    std::unique_ptr<Accounts> accounts;
    try {
        accounts = std::make_unique<Accounts>(accountsPath);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo_service: %s\n", error.what());
        return 1;
    }

    // Signals are taken by one thread with sigwait so that stopping the server happens
    // outside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server svr;
    svr.set_pre_routing_handler([&tb](const httplib::Request& req, httplib::Response&) {
        if (req.path.rfind("/_testbed/", 0) != 0) tb.Record(req.method + " " + req.target);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    AddTestbedRoutes(svr, tb);
    AddTestRoutes(svr);
    AddLoginRoutes(svr, *accounts);
    AddUserRoutes(svr, *accounts);
    svr.Get("/vlt/apps/veltro.exe",
            [&tb](const httplib::Request& req, httplib::Response& res) { ServePackage(tb, req, res); });
    svr.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kReportPage, "text/html; charset=utf-8");
    });

    const char* host = "127.0.0.1";
    int bound = port == 0 ? svr.bind_to_any_port(host) : (svr.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "demo_service: cannot bind %s:%d\n", host, port);
        return 1;
    }

    std::atomic<bool> listening{true};
    std::thread stopper([&svr, &listening, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        g_stopping = true;
        ReleaseStalledLogins();
        svr.stop();
        // The server waits for idle keep-alive connections to time out before its listen
        // returns; clients such as a reused libcurl handle keep theirs open. Every request
        // record is already on disk, so after a short grace the process simply ends.
        for (int i = 0; i < 20 && listening; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (listening) std::_Exit(0);
    });
    std::printf("listening %s:%d\n", host, bound);
    std::fflush(stdout);
    bool ok = svr.listen_after_bind();
    listening = false;
    if (!g_stopping) {
        // The server failed on its own: wake the signal thread so it can be joined.
        pthread_kill(stopper.native_handle(), SIGTERM);
    }
    stopper.join();
    return ok || g_stopping ? 0 : 1;
}
