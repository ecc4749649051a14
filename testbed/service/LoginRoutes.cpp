#include "LoginRoutes.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {

enum class LoginMode {
    Normal,
    Refuse,
    Error2,
    ErrorString,
    ErrorTrue,
    SessionNumber,
    Html,
    RootNotObject,
    Deep,
    Empty,
    NotFound,
    Stall,
};

const struct {
    const char* name;
    LoginMode mode;
} kModes[] = {
    {"normal", LoginMode::Normal},                 // the accounts decide
    {"refuse", LoginMode::Refuse},                 // {"error":0} for everyone
    {"error2", LoginMode::Error2},                 // {"error":2}
    {"error-string", LoginMode::ErrorString},      // {"error":"1",...}
    {"error-true", LoginMode::ErrorTrue},          // {"error":true,...}
    {"session-number", LoginMode::SessionNumber},  // {"error":1,"session":12345}
    {"html", LoginMode::Html},                     // an HTML error page with status 200
    {"root-array", LoginMode::RootNotObject},      // [1,"session"]
    {"deep", LoginMode::Deep},                     // {"error":1,"x":[[[...]]]} nested 100000 deep
    {"empty", LoginMode::Empty},                   // status 200, no body
    {"404", LoginMode::NotFound},                  // status 404 with a page
    {"stall", LoginMode::Stall},                   // no answer until the mode changes
};

std::mutex g_lock;
std::condition_variable g_modeChanged;
LoginMode g_mode = LoginMode::Normal;
bool g_released = false;

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char kJson[] = "application/json; charset=utf-8";

void Login(Accounts& accounts, const httplib::Request& req, httplib::Response& res) {
    LoginMode mode;
    {
        std::unique_lock<std::mutex> hold(g_lock);
        mode = g_mode;
        if (mode == LoginMode::Stall) {
            g_modeChanged.wait_for(hold, std::chrono::seconds(120),
                                   [] { return g_released || g_mode != LoginMode::Stall; });
            res.status = 503;
            return;
        }
    }
    switch (mode) {
        case LoginMode::Normal: {
            std::string enterprise, session;
            if (accounts.Login(req.get_param_value("u"), req.get_param_value("p"), enterprise, session))
                res.set_content("{\"error\":1,\"session\":" + JsonString(session) +
                                    ",\"enterprisename\":" + JsonString(enterprise) + "}",
                                kJson);
            else
                res.set_content("{\"error\":0}", kJson);
            return;
        }
        case LoginMode::Refuse:
            res.set_content("{\"error\":0,\"session\":\"\"}", kJson);
            return;
        case LoginMode::Error2:
            res.set_content("{\"error\":2}", kJson);
            return;
        case LoginMode::ErrorString:
            res.set_content("{\"error\":\"1\",\"session\":\"s-string\"}", kJson);
            return;
        case LoginMode::ErrorTrue:
            res.set_content("{\"error\":true,\"session\":\"s-true\",\"enterprisename\":\"\"}", kJson);
            return;
        case LoginMode::SessionNumber:
            res.set_content("{\"error\":1,\"session\":12345}", kJson);
            return;
        case LoginMode::Html:
            res.set_content("<html><head><title>500</title></head><body><h1>服务器错误</h1></body></html>\n",
                            "text/html; charset=utf-8");
            return;
        case LoginMode::RootNotObject:
            res.set_content("[1,\"session\"]", kJson);
            return;
        case LoginMode::Deep: {
            const size_t depth = 100000;
            res.set_content("{\"error\":1,\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}",
                            kJson);
            return;
        }
        case LoginMode::Empty:
            res.set_content("", kJson);
            return;
        case LoginMode::NotFound:
            res.status = 404;
            res.set_content("<html><body><h1>Not Found</h1></body></html>\n", "text/html");
            return;
        case LoginMode::Stall:
            return;
    }
}

}  // namespace

void AddLoginRoutes(httplib::Server& svr, Accounts& accounts) {
    svr.Get("/vlt/do/", [&accounts](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("do1") == "ulogin") {
            Login(accounts, req, res);
        } else {
            res.status = 404;
            res.set_content("{\"error\":0}", kJson);
        }
    });
    svr.Get("/_testbed/login", [](const httplib::Request& req, httplib::Response& res) {
        std::string name = req.get_param_value("mode");
        for (const auto& m : kModes) {
            if (name == m.name) {
                {
                    std::lock_guard<std::mutex> hold(g_lock);
                    g_mode = m.mode;
                }
                g_modeChanged.notify_all();
                res.set_content("ok\n", "text/plain");
                return;
            }
        }
        res.status = 400;
        res.set_content("unknown mode\n", "text/plain");
    });
    svr.Get("/_testbed/account", [&accounts](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_param("u") || !req.has_param("p") ||
            !accounts.Put(req.get_param_value("u"), req.get_param_value("p"), req.get_param_value("e"))) {
            res.status = 400;
            res.set_content("refused\n", "text/plain");
            return;
        }
        res.set_content("ok\n", "text/plain");
    });
}

void ReleaseStalledLogins() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_released = true;
    }
    g_modeChanged.notify_all();
}
