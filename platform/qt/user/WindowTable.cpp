// The window table: handles, lookup and liveness, the top-level list, the encoding of other
// processes' handles, and the dialog state the dialog manager keeps with a window.
#include <mutex>

#include "user/UserInternal.h"
#include "user/WindowTable.h"

namespace standin::ui {

namespace {
// The tables are never destroyed: a program may end with exit() from any thread
// while windows still exist, and static destructors must not race the user-interface thread.
std::mutex g_tableLock;
std::map<HWND, std::unique_ptr<Window>>& g_windows = *new std::map<HWND, std::unique_ptr<Window>>;
uintptr_t g_nextHwnd = 0x100000;

constexpr uintptr_t kForeignTag = uintptr_t(1) << 40;
}  // namespace

std::wstring ControlState::Text(const Window& w) const {
    return w.text;
}

Window* Find(HWND hwnd) {
    if (!hwnd) return nullptr;
    std::lock_guard<std::mutex> g(g_tableLock);
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second.get();
}

bool Alive(HWND hwnd) {
    if (!hwnd) return false;
    std::lock_guard<std::mutex> g(g_tableLock);
    auto it = g_windows.find(hwnd);
    return it != g_windows.end() && !it->second->destroying;
}

std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::mutex> g(g_tableLock);
    std::vector<HWND> out;
    for (auto& kv : g_windows)
        if (!(kv.second->style & WS_CHILD) && !kv.second->destroying) out.push_back(kv.first);
    return out;
}

HWND NewWindowHandle() {
    std::lock_guard<std::mutex> g(g_tableLock);
    HWND h = reinterpret_cast<HWND>(g_nextHwnd);
    g_nextHwnd += 16;
    return h;
}

void AddWindow(std::unique_ptr<Window> w) {
    std::lock_guard<std::mutex> g(g_tableLock);
    HWND h = w->hwnd;
    g_windows[h] = std::move(w);
}

std::unique_ptr<Window> RemoveWindow(HWND hwnd) {
    std::lock_guard<std::mutex> g(g_tableLock);
    auto it = g_windows.find(hwnd);
    if (it == g_windows.end()) return nullptr;
    std::unique_ptr<Window> doomed = std::move(it->second);
    g_windows.erase(it);
    return doomed;
}

bool IsForeign(HWND hwnd) {
    return (reinterpret_cast<uintptr_t>(hwnd) & kForeignTag) != 0;
}
unsigned long ForeignXid(HWND hwnd) {
    return (unsigned long)(reinterpret_cast<uintptr_t>(hwnd) & (kForeignTag - 1));
}
HWND ForeignHwnd(unsigned long xid) {
    return reinterpret_cast<HWND>(kForeignTag | uintptr_t(xid));
}
uint32_t ForeignKey(HWND hwnd) {
    return uint32_t((reinterpret_cast<uintptr_t>(hwnd) >> 41) & kWindowKeyMask);
}
HWND ForeignChildHwnd(unsigned long xid, uint32_t key) {
    return reinterpret_cast<HWND>(kForeignTag | (uintptr_t(key & kWindowKeyMask) << 41) | uintptr_t(xid));
}

uint32_t WindowKey(HWND hwnd) {
    // Handles are 16 apart from 0x100000, so the number fits the 22 bits a foreign handle
    // keeps for it until four million windows have been made.
    return uint32_t((reinterpret_cast<uintptr_t>(hwnd) >> 4) & kWindowKeyMask);
}

POINT ClientOrigin(const Window* w) {
    POINT p{0, 0};
    for (const Window* x = w; x; x = x->parent ? Find(x->parent) : nullptr) {
        p.x += x->rect.left;
        p.y += x->rect.top;
        if (!(x->style & WS_CHILD)) break;
    }
    return p;
}

bool AncestorDisabled(const Window* w) {
    for (const Window* p = w; p; p = p->parent ? Find(p->parent) : nullptr)
        if (p->style & WS_DISABLED) return true;
    return false;
}

}  // namespace standin::ui

namespace standin::user {
using namespace standin::ui;

void MarkDialog(HWND hwnd, DLGPROC proc, LPARAM) {
    RunOnUi([&] {
        if (Window* w = Find(hwnd)) {
            w->kind = Kind::Dialog;
            w->dlgProc = proc;
        }
    });
}
bool IsDialogWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->kind == Kind::Dialog;
}
void SetDialogEnded(HWND hwnd, INT_PTR result) {
    Window* w = Find(hwnd);
    if (!w) return;
    w->dialogEnded = true;
    w->dialogResult = result;
    WakeLoops();
}
bool DialogEnded(HWND hwnd, INT_PTR* result) {
    Window* w = Find(hwnd);
    if (!w) {
        return true;
    }
    if (result) *result = w->dialogResult;
    return w->dialogEnded;
}
int GetDefId(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->defId : IDOK;
}
void SetDefId(HWND hwnd, int id) {
    if (Window* w = Find(hwnd)) w->defId = id;
}

}  // namespace standin::user
