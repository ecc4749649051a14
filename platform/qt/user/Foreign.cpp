// Other processes' windows, read from the trees they publish (see Publish.cpp): the
// calls any process may make on the platform about another's windows and controls.
#include <commctrl.h>

#include <algorithm>
#include <map>

#include "kernel/standin.h"
#include "user/Foreign.h"
#include "user/WindowRecord.h"

namespace standin::ui {

namespace {

std::vector<WindowRecord> TreeOf(HWND hwnd) {
    std::string text;
    if (!x11::GetWindowTree(ForeignXid(hwnd), &text)) return {};
    return DecodeWindowTree(text);
}

// The index of the handle's record in its tree, or -1.
int IndexOf(const std::vector<WindowRecord>& tree, HWND hwnd) {
    if (tree.empty()) return -1;
    uint32_t key = ForeignKey(hwnd);
    if (key == 0) return 0;
    for (size_t i = 1; i < tree.size(); ++i)
        if ((tree[i].key & kWindowKeyMask) == key) return int(i);
    return -1;
}

HWND HandleOf(HWND any, const std::vector<WindowRecord>& tree, size_t i) {
    unsigned long xid = ForeignXid(any);
    return i == 0 ? ForeignHwnd(xid) : ForeignChildHwnd(xid, tree[i].key & kWindowKeyMask);
}

}  // namespace

bool ReadForeign(HWND hwnd, ForeignWindow* out) {
    std::vector<WindowRecord> tree = TreeOf(hwnd);
    int i = IndexOf(tree, hwnd);
    if (i < 0) {
        // A top-level window of a program that is not built on the stand-in.
        if (tree.empty() && ForeignKey(hwnd) == 0 && x11::PlainWindow(ForeignXid(hwnd), out)) return true;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    const WindowRecord& r = tree[size_t(i)];
    *out = ForeignWindow{};
    out->className = r.className;
    out->text = r.text;
    out->id = r.id;
    out->style = r.style;
    out->rect = r.rect;
    out->progress = r.progress;
    out->pbLow = r.pbLow;
    out->pbHigh = r.pbHigh;
    out->pbPos = r.pbPos;
    out->shown = true;
    std::map<uint32_t, size_t> at;
    for (size_t j = 0; j < tree.size(); ++j) at[tree[j].key] = j;
    for (uint32_t k = r.key; k;) {
        const WindowRecord& x = tree[at[k]];  // decoding keeps only records whose parents came first
        if (!(x.style & WS_VISIBLE)) out->shown = false;
        k = x.parentKey;
    }
    if (r.parentKey) out->parent = HandleOf(hwnd, tree, at[r.parentKey]);
    return true;
}

std::vector<HWND> ForeignDescendants(HWND hwnd) {
    std::vector<HWND> out;
    std::vector<WindowRecord> tree = TreeOf(hwnd);
    int i = IndexOf(tree, hwnd);
    if (i < 0) return out;
    // The tree lists each window's descendants right after it.
    std::vector<uint32_t> inside{tree[size_t(i)].key};
    for (size_t j = size_t(i) + 1; j < tree.size(); ++j) {
        while (!inside.empty() && inside.back() != tree[j].parentKey) inside.pop_back();
        if (inside.empty()) break;
        inside.push_back(tree[j].key);
        out.push_back(HandleOf(hwnd, tree, j));
    }
    return out;
}

LRESULT ForeignSendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // What the platform carries across processes for a reader; everything else would run
    // code in the other program, which the stand-in cannot do.
    switch (msg) {
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
        case PBM_GETPOS:
        case PBM_GETRANGE:
            break;
        default:
            Gap("user", "message " + std::to_string(msg) + " to another process's window");
            return 0;
    }
    ForeignWindow f;
    if (!ReadForeign(hwnd, &f)) return 0;
    switch (msg) {
        case WM_GETTEXT: {
            auto* buf = reinterpret_cast<LPWSTR>(lp);
            if (!buf || wp == 0) return 0;
            size_t n = std::min<size_t>(wp - 1, f.text.size());
            std::copy(f.text.begin(), f.text.begin() + long(n), buf);
            buf[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH:
            return LRESULT(f.text.size());
        case PBM_GETPOS:
            return f.progress ? f.pbPos : 0;
        default:  // PBM_GETRANGE
            if (!f.progress) return 0;
            if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{f.pbLow, f.pbHigh};
            return wp ? f.pbLow : f.pbHigh;
    }
}

}  // namespace standin::ui
