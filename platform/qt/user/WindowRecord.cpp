// The text form of a window tree: a first line naming the form, then one line a window
// with tab-separated fields; texts are UTF-8 with tab, line ends and backslash escaped.
#include "WindowRecord.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "kernel/standin.h"
#include "text/LineText.h"

namespace standin::ui {

namespace {

const char kHeader[] = "standin-windows 1";

std::string Escape(const std::wstring& w) {
    return EscapeLineText(ToUtf8(w));
}

bool Unescape(const std::string& s, std::wstring* out) {
    std::string raw;
    if (!UnescapeLineText(s, &raw)) return false;
    *out = FromUtf8(raw);
    return true;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

bool Number(const std::string& s, long long lo, long long hi, long long* out, int base = 10) {
    if (s.empty() || s.size() > 24) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, base);
    if (errno || end != s.c_str() + s.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool Ints(const std::string& s, size_t n, long long* out) {
    std::vector<std::string> parts = Split(s, ',');
    if (parts.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!Number(parts[i], INT32_MIN, INT32_MAX, &out[i])) return false;
    return true;
}

bool Parse(const std::string& line, WindowRecord* r) {
    std::vector<std::string> f = Split(line, '\t');
    if (f.size() != 8) return false;
    long long key, parent, id, style, rc[4];
    if (!Number(f[0], 1, UINT32_MAX, &key) || !Number(f[1], 0, UINT32_MAX, &parent) ||
        !Number(f[3], INT32_MIN, INT32_MAX, &id) || !Number(f[4], 0, UINT32_MAX, &style, 16) ||
        !Ints(f[5], 4, rc))
        return false;
    r->key = uint32_t(key);
    r->parentKey = uint32_t(parent);
    r->id = int(id);
    r->style = DWORD(style);
    r->rect = RECT{LONG(rc[0]), LONG(rc[1]), LONG(rc[2]), LONG(rc[3])};
    if (f[6] == "-") {
        r->progress = false;
    } else {
        long long pb[3];
        if (!Ints(f[6], 3, pb)) return false;
        r->progress = true;
        r->pbLow = int(pb[0]);
        r->pbHigh = int(pb[1]);
        r->pbPos = int(pb[2]);
    }
    return Unescape(f[2], &r->className) && Unescape(f[7], &r->text);
}

}  // namespace

std::string EncodeWindowTree(const std::vector<WindowRecord>& tree) {
    std::string out = kHeader;
    out += '\n';
    char num[160];
    for (const WindowRecord& r : tree) {
        std::snprintf(num, sizeof num, "%u\t%u\t", r.key, r.parentKey);
        out += num;
        out += Escape(r.className);
        std::snprintf(num, sizeof num, "\t%d\t%lx\t%ld,%ld,%ld,%ld\t", r.id, (unsigned long)r.style,
                      (long)r.rect.left, (long)r.rect.top, (long)r.rect.right, (long)r.rect.bottom);
        out += num;
        if (r.progress) {
            std::snprintf(num, sizeof num, "%d,%d,%d", r.pbLow, r.pbHigh, r.pbPos);
            out += num;
        } else {
            out += '-';
        }
        out += '\t';
        out += Escape(r.text);
        out += '\n';
    }
    return out;
}

std::vector<WindowRecord> DecodeWindowTree(const std::string& text) {
    std::vector<WindowRecord> out;
    std::vector<std::string> lines = Split(text, '\n');
    if (lines.empty() || lines[0] != kHeader) return out;
    std::set<uint32_t> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        WindowRecord r;
        if (!Parse(lines[i], &r) || seen.count(r.key)) continue;
        // The first record is the top-level window; every other one hangs below a record
        // already kept, so the tree never loops and never has two roots.
        if (out.empty() ? r.parentKey != 0 : (r.parentKey == 0 || !seen.count(r.parentKey))) continue;
        seen.insert(r.key);
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace standin::ui
