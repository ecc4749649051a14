// Reading spy's lines of another program's windows, and running spy.
#include "Spy.h"

#include "Programs.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>

#include "text/LineText.h"

namespace support {

namespace {

bool Int(const std::string& s, long long* v, int base = 10) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *v = std::strtoll(s.c_str(), &end, base);
    return !errno && *end == 0;
}

bool Pair(const std::string& s, long long* a, long long* b) {
    size_t c = s.find(',');
    return c != std::string::npos && Int(s.substr(0, c), a) && Int(s.substr(c + 1), b);
}

bool ParseLine(const std::string& line, SpyWindow* w) {
    std::map<std::string, std::string> f;
    size_t start = 0;
    while (start <= line.size()) {
        size_t tab = line.find('\t', start);
        std::string field = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        size_t eq = field.find('=');
        if (eq == std::string::npos) return false;
        f[field.substr(0, eq)] = field.substr(eq + 1);
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    for (const char* k : {"hwnd", "parent", "pid", "depth", "class", "id", "visible", "enabled", "rect",
                          "progress", "range", "text"})
        if (!f.count(k)) return false;
    long long v, a, b, c, d;
    if (!Int(f["hwnd"], &v, 16)) return false;
    w->hwnd = uint64_t(v);
    if (!Int(f["parent"], &v, 16)) return false;
    w->parent = uint64_t(v);
    if (!Int(f["pid"], &v)) return false;
    w->pid = long(v);
    if (!Int(f["depth"], &v)) return false;
    w->depth = int(v);
    if (!Int(f["id"], &v)) return false;
    w->id = int(v);
    if (!standin::UnescapeLineText(f["class"], &w->className)) return false;
    w->visible = f["visible"] == "1";
    w->enabled = f["enabled"] == "1";
    size_t mid = f["rect"].find(',', f["rect"].find(',') + 1);
    if (mid == std::string::npos || !Pair(f["rect"].substr(0, mid), &a, &b) ||
        !Pair(f["rect"].substr(mid + 1), &c, &d))
        return false;
    w->left = int(a);
    w->top = int(b);
    w->right = int(c);
    w->bottom = int(d);
    w->isProgress = f["progress"] != "-";
    if (w->isProgress) {
        if (!Int(f["progress"], &v) || !Pair(f["range"], &a, &b)) return false;
        w->progress = int(v);
        w->rangeLow = int(a);
        w->rangeHigh = int(b);
    }
    if (!standin::UnescapeLineText(f["text"], &w->text)) return false;
    return true;
}

}  // namespace

std::string SpyCommand() {
    return SPY_COMMAND;
}

std::vector<SpyWindow> ParseSpy(const std::string& output) {
    std::vector<SpyWindow> out;
    size_t start = 0;
    while (start < output.size()) {
        size_t nl = output.find('\n', start);
        std::string line = output.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        SpyWindow w;
        if (ParseLine(line, &w)) out.push_back(w);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

std::vector<SpyWindow> Spy(const std::vector<std::string>& args) {
    std::vector<std::string> argv{SpyCommand()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    RunProgram({argv}, std::chrono::seconds(30), &output);
    return ParseSpy(output);
}

const SpyWindow* FindId(const std::vector<SpyWindow>& windows, int id) {
    for (const SpyWindow& w : windows)
        if (w.depth > 0 && w.id == id) return &w;
    return nullptr;
}

const SpyWindow* FindText(const std::vector<SpyWindow>& windows, const std::string& className,
                          const std::string& text) {
    for (const SpyWindow& w : windows)
        if (w.className == className && w.text == text) return &w;
    return nullptr;
}

}  // namespace support
