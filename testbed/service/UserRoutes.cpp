#include "UserRoutes.h"

#include <openssl/md5.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

enum class PageMode { Normal, Slow, NoChat, Alert, ScriptError, Frame, Painted, NoContent, Download, Stop };

const struct {
    const char* name;
    PageMode mode;
} kModes[] = {
    {"normal", PageMode::Normal},
    {"slow", PageMode::Slow},
    {"noqq", PageMode::NoChat},
    {"alert", PageMode::Alert},
    {"scripterror", PageMode::ScriptError},
    {"frame", PageMode::Frame},
    {"nocontent", PageMode::NoContent},
    {"download", PageMode::Download},
    {"stop", PageMode::Stop},
};

struct Page {
    const char* do1;
    const char* title;
    const char* colour;  // the header band, so that a glance (or a screenshot) tells pages apart
    const char* text;
};

const Page kPages[] = {
    {"home", "首页", "#1f6fd6", "欢迎使用 Veltro：在这里登记您的网站，查看访客统计。"},
    {"info", "基本信息", "#2c9c50", "账号、企业名称与联系方式。"},
    {"editpw", "修改密码", "#c0392b", "输入原密码与新密码后保存。"},
    {"addweb", "添加网站", "#8e44ad", "登记一个新网站，获取统计代码。"},
    {"webmgr", "网站管理", "#d35400", "您登记的网站及其统计代码。"},
    {"statmgr", "统计管理", "#16a085", "访客、来源与页面的统计。"},
    {"onlinecz", "在线充值", "#b7950b", "为账号充值。"},
    {"czjl", "充值记录", "#34495e", "历次充值的时间与金额。"},
};

std::mutex g_lock;
PageMode g_mode = PageMode::Normal;
int g_delayMs = 3000;

const char kHtml[] = "text/html; charset=utf-8";

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The password as the client sends it at login: MD5 of its bytes in upper-case hexadecimal.
std::string Digest(const std::string& password) {
    unsigned char md[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(password.data()), password.size(), md);
    std::string hex;
    char two[3];
    for (unsigned char b : md) {
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    return hex;
}

std::string Head(const std::string& title, const std::string& style) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           " - Veltro</title><style>body{margin:0;font-family:sans-serif;font-size:14px;background:#fff}"
           "#bar{height:28px;line-height:28px;padding:0 10px}"
           ".in{background:#d8f0d0;color:#205020}.out{background:#e4e4e4;color:#555}" +
           style + "</style>";
}

std::string Bar(bool loggedIn, const std::string& account) {
    if (loggedIn) return "<div id=\"bar\" class=\"in\">已登录：" + Escape(account) + "</div>";
    return "<div id=\"bar\" class=\"out\">未登录</div>";
}

std::string ChatScript(const std::string& page, PageMode mode) {
    if (mode == PageMode::NoChat) return "";
    std::string before;
    if (mode == PageMode::Alert) before = "alert('聊天窗口正在打开');";
    if (mode == PageMode::ScriptError) before = "notDefinedAnywhere();";
    // The chat request carries only the page's name: the panel needs nothing secret.
    return "<script>function ShowQQ(){" + before +
           "document.getElementById('chat').style.display='block';"
           "var r=new XMLHttpRequest();r.open('GET','/vlt/chat/?do1=open&page=" +
           page + "');r.send();return 'open';}</script>";
}

std::string LoadScript(PageMode mode) {
    if (mode == PageMode::Alert) return "<script>alert('页面提示');</script>";
    if (mode == PageMode::ScriptError) return "<script>document.body.appendChild(null.child);</script>";
    // For benchmarks: the second animation frame after the load comes after the first paint.
    if (mode == PageMode::Painted)
        return "<script>addEventListener('load',function(){requestAnimationFrame(function(){"
               "requestAnimationFrame(function(){var r=new XMLHttpRequest();"
               "r.open('GET','/vlt/frame/?do1=painted');r.send();});});});</script>";
    // The page stops its own load while its picture is still on the way.
    if (mode == PageMode::Stop) return "<img src=\"/vlt/picture/\" alt=\"\"><script>window.stop();</script>";
    return "";
}

std::string AccountPage(const Page& page, bool loggedIn, const std::string& account, PageMode mode) {
    std::string html =
        Head(page.title,
             "#head{height:60px;line-height:60px;padding:0 20px;color:#fff;font-size:24px;background:" +
                 std::string(page.colour) +
                 "}#body{padding:20px}"
                 "#chat{display:none;position:fixed;right:20px;bottom:20px;width:260px;height:180px;"
                 "border:2px solid #1f6fd6;background:#f4f8ff}#chat h2{margin:0;padding:6px;"
                 "background:#1f6fd6;color:#fff;font-size:16px}") +
        ChatScript(page.do1, mode) + "</head><body data-page=\"" + page.do1 + "\">" + Bar(loggedIn, account) +
        "<div id=\"head\">" + page.title + "</div><div id=\"body\"><p>" + page.text + "</p>";
    if (!loggedIn) html += "<p>请先登录，再查看您的账号。</p>";
    if (mode == PageMode::Frame)
        html += "<iframe src=\"/vlt/frame/?do1=" + std::string(page.do1) +
                "\" width=\"400\" height=\"120\" style=\"border:1px solid #888\"></iframe>";
    html += "</div><div id=\"chat\"><h2>在线咨询</h2><p>客服已接入，请描述您的问题。</p></div>" +
            LoadScript(mode) + "</body></html>\n";
    return html;
}

std::string LogoutPage() {
    return Head("退出登录", "#body{padding:20px}") + "</head><body data-page=\"ulogout\">" + Bar(false, "") +
           "<div id=\"body\"><h2>您已退出登录</h2><p>欢迎再次使用 Veltro。</p></div></body></html>\n";
}

// Fits the registration dialog's browser, 249 x 318 pixels, without scrolling.
std::string RegisterPage(const std::string& message, bool done) {
    std::string html = Head("用户注册",
                            "body{font-size:13px}form{padding:8px 12px}label{display:block;margin-top:6px}"
                            "input[type=text],input[type=password]{width:215px;box-sizing:border-box}"
                            "#msg{padding:6px 12px;color:#c0392b}#msg.ok{color:#2c9c50}"
                            "button{margin-top:10px;width:215px;height:28px}") +
                       "</head><body data-page=\"reg\">";
    if (!message.empty())
        html +=
            std::string("<div id=\"msg\"") + (done ? " class=\"ok\"" : "") + ">" + Escape(message) + "</div>";
    if (done) return html + "<p style=\"padding:0 12px\">请关闭本窗口，用新账号登录。</p></body></html>\n";
    return html +
           "<form method=\"post\" action=\"/vlt/user/?do1=regsave\" accept-charset=\"utf-8\">"
           "<label>账号<br><input type=\"text\" name=\"u\" id=\"u\" maxlength=\"32\"></label>"
           "<label>密码<br><input type=\"password\" name=\"p\" id=\"p\"></label>"
           "<label>确认密码<br><input type=\"password\" name=\"p2\" id=\"p2\"></label>"
           "<label>企业名称<br><input type=\"text\" name=\"e\" id=\"e\" maxlength=\"64\"></label>"
           "<button type=\"submit\" id=\"submit\">注册</button></form></body></html>\n";
}

bool PlainName(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '&' || c == '=' || c == ' ') return false;
    return true;
}

void Register(Accounts& accounts, const httplib::Request& req, httplib::Response& res) {
    std::string name = req.get_param_value("u"), password = req.get_param_value("p");
    std::string message;
    if (!PlainName(name))
        message = "账号须为 1 到 32 个字符，不含空格、& 与 =。";
    else if (password.empty())
        message = "请输入密码。";
    else if (password != req.get_param_value("p2"))
        message = "两次输入的密码不一致。";
    else if (!accounts.Register(name, Digest(password), req.get_param_value("e")))
        message = "账号已存在，请换一个。";
    else
        return res.set_content(RegisterPage("注册成功：" + name, true), kHtml);
    res.set_content(RegisterPage(message, false), kHtml);
}

PageMode CurrentMode(int& delayMs) {
    std::lock_guard<std::mutex> hold(g_lock);
    delayMs = g_delayMs;
    return g_mode;
}

}  // namespace

void AddUserRoutes(httplib::Server& svr, Accounts& accounts) {
    svr.Get("/vlt/user/", [&accounts](const httplib::Request& req, httplib::Response& res) {
        int delayMs = 0;
        PageMode mode = CurrentMode(delayMs);
        if (mode == PageMode::Slow) {
            for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
                 std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Replies without a page: nothing at all, or a file the browser is asked to save.
        if (mode == PageMode::NoContent) {
            res.status = 204;
            return;
        }
        if (mode == PageMode::Download) {
            res.set_header("Content-Disposition", "attachment; filename=\"report.csv\"");
            return res.set_content("page,visits\nhome,1\n", "text/csv");
        }
        std::string do1 = req.get_param_value("do1"), session = req.get_param_value("s"), account;
        bool loggedIn = !session.empty() && accounts.SessionAccount(session, account);
        if (do1 == "ulogout") {
            if (loggedIn) accounts.EndSession(session);
            return res.set_content(LogoutPage(), kHtml);
        }
        if (do1 == "reg") return res.set_content(RegisterPage("", false), kHtml);
        for (const Page& page : kPages)
            if (do1 == page.do1) return res.set_content(AccountPage(page, loggedIn, account, mode), kHtml);
        res.status = 404;
        res.set_content(Head("404", "") + "</head><body><h1>404</h1><p>没有这个页面。</p></body></html>\n",
                        kHtml);
    });
    svr.Post("/vlt/user/", [&accounts](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("do1") != "regsave") {
            res.status = 404;
            return res.set_content("<html><body><h1>404</h1></body></html>\n", kHtml);
        }
        Register(accounts, req, res);
    });
    svr.Get("/vlt/chat/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"open\":1}\n", "application/json");
    });
    // A picture that takes its time, for the page that stops itself before it comes.
    svr.Get("/vlt/picture/", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        res.status = 404;
    });
    svr.Get("/vlt/frame/", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body style=\"background:#ffe\">"
            "框架内的页面：" +
                Escape(req.get_param_value("do1")) + "</body></html>\n",
            kHtml);
    });
    svr.Get("/_testbed/pages", [](const httplib::Request& req, httplib::Response& res) {
        std::string name = req.get_param_value("mode");
        for (const auto& m : kModes) {
            if (name == m.name) {
                std::lock_guard<std::mutex> hold(g_lock);
                g_mode = m.mode;
                g_delayMs = req.has_param("delay") ? std::atoi(req.get_param_value("delay").c_str()) : 3000;
                return res.set_content("ok\n", "text/plain");
            }
        }
        res.status = 400;
        res.set_content("unknown mode\n", "text/plain");
    });
}
