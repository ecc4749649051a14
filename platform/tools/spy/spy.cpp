// The "spy" command: prints the window trees of the display's programs, one window a line,
// for people and for tests that assert what a program's windows show.
//
//   spy [--pid PID] [--name IMAGE] [--title TEXT]
//
// Each line is tab-separated key=value fields in a fixed order, text last:
//   hwnd=0x.. parent=0x..|0 pid=N depth=N class=NAME id=N visible=0|1 enabled=0|1
//   rect=LEFT,TOP,RIGHT,BOTTOM progress=POS|- range=LOW,HIGH|- text=TEXT
// A top-level window (depth 0) comes first, then every window below it, each after its
// parent. Class and text are UTF-8 with backslash, tab, CR and LF written \\ \t \r \n.
// The filters choose top-level windows: the owning process's id, its image name, the
// window's exact text. Exit status 0 when a window was listed, 1 when none matched, 2 for
// a wrong command line or no display.
#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/standin.h"
#include "text/LineText.h"

namespace {

std::string Escaped(const std::wstring& w) {
    return standin::EscapeLineText(standin::ToUtf8(w));
}

std::wstring TextOf(HWND h) {
    int n = GetWindowTextLengthW(h);
    std::wstring t(size_t(n) + 1, L'\0');
    int got = GetWindowTextW(h, &t[0], n + 1);
    t.resize(size_t(got > 0 ? got : 0));
    return t;
}

std::wstring ClassOf(HWND h) {
    WCHAR buf[256];
    int n = GetClassNameW(h, buf, 256);
    return std::wstring(buf, size_t(n > 0 ? n : 0));
}

void Print(HWND h, HWND parent, DWORD pid, int depth) {
    std::wstring cls = ClassOf(h);
    RECT r{};
    GetWindowRect(h, &r);
    std::printf(
        "hwnd=%#llx\tparent=%#llx\tpid=%lu\tdepth=%d\tclass=%s\tid=%d\tvisible=%d\tenabled=%d"
        "\trect=%ld,%ld,%ld,%ld\t",
        (unsigned long long)(uintptr_t)h, (unsigned long long)(uintptr_t)parent, (unsigned long)pid, depth,
        Escaped(cls).c_str(), GetDlgCtrlID(h), IsWindowVisible(h) ? 1 : 0, IsWindowEnabled(h) ? 1 : 0,
        (long)r.left, (long)r.top, (long)r.right, (long)r.bottom);
    if (_wcsicmp(cls.c_str(), PROGRESS_CLASSW) == 0) {
        int pos = int(SendMessageW(h, PBM_GETPOS, 0, 0));
        PBRANGE range{0, 0};
        SendMessageW(h, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        std::printf("progress=%d\trange=%d,%d\t", pos, range.iLow, range.iHigh);
    } else {
        std::printf("progress=-\trange=-\t");
    }
    std::printf("text=%s\n", Escaped(TextOf(h)).c_str());
}

// The depth of each window below a top-level one, from its chain of parents.
int DepthOf(HWND h, HWND top) {
    int d = 0;
    for (HWND p = h; p && p != top && d < 64; p = GetParent(p)) ++d;
    return d;
}

struct Filter {
    long pid = -1;
    std::wstring image;
    bool byImage = false;
    std::wstring title;
    bool byTitle = false;
};

std::wstring ImageOf(DWORD pid) {
    std::wstring name;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return name;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
        if (e.th32ProcessID == pid) {
            name = e.szExeFile;
            break;
        }
    CloseHandle(snap);
    return name;
}

struct Listing {
    const Filter* filter;
    std::vector<HWND> tops;
};

BOOL CALLBACK Choose(HWND h, LPARAM lp) {
    auto* l = reinterpret_cast<Listing*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    const Filter& f = *l->filter;
    if (f.pid >= 0 && DWORD(f.pid) != pid) return TRUE;
    if (f.byTitle && TextOf(h) != f.title) return TRUE;
    if (f.byImage && ImageOf(pid) != f.image) return TRUE;
    l->tops.push_back(h);
    return TRUE;
}

BOOL CALLBACK Collect(HWND h, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
}

int Usage() {
    std::fprintf(stderr, "usage: spy [--pid PID] [--name IMAGE] [--title TEXT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Filter f;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* v = argv[++i];
        if (a == "--pid") {
            char* end = nullptr;
            f.pid = std::strtol(v, &end, 10);
            if (!*v || *end || f.pid < 0) return Usage();
        } else if (a == "--name") {
            f.image = standin::FromUtf8(v);
            f.byImage = true;
        } else if (a == "--title") {
            f.title = standin::FromUtf8(v);
            f.byTitle = true;
        } else {
            return Usage();
        }
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "spy: no display\n");
        return 2;
    }
    Listing l{&f, {}};
    EnumWindows(Choose, reinterpret_cast<LPARAM>(&l));
    for (HWND top : l.tops) {
        DWORD pid = 0;
        GetWindowThreadProcessId(top, &pid);
        Print(top, nullptr, pid, 0);
        std::vector<HWND> kids;
        EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&kids));
        for (HWND k : kids) Print(k, GetParent(k), pid, DepthOf(k, top));
    }
    std::fflush(stdout);
    return l.tops.empty() ? 1 : 0;
}
