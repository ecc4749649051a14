// This process's windows as other processes see them. On the platform a window's class,
// id, text, styles and place live with the system, so any process reads them, even while
// the owner's thread is busy; here each top-level window carries its tree as an X11
// property, written by a thread of its own from a copy the user-interface thread keeps
// current, so a blocked user-interface thread still shows what it last set.
#include <QGuiApplication>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "user/Foreign.h"
#include "user/WindowRecord.h"

namespace standin::ui {

namespace {

struct Entry {
    WindowRecord rec;  // rect in the parent's client coordinates (top-level: on the screen)
    uint32_t rootKey = 0;
};

// Never destroyed: the writer thread may still run while the program exits.
std::mutex& g_lock = *new std::mutex;
std::condition_variable& g_wake = *new std::condition_variable;
std::map<uint32_t, Entry>& g_entries = *new std::map<uint32_t, Entry>;
std::map<uint32_t, unsigned long>& g_rootXid = *new std::map<uint32_t, unsigned long>;
std::set<uint32_t>& g_dirty = *new std::set<uint32_t>;
bool g_writerStarted = false;

bool Publishing() {
    // Only windows on an X server can be read by other processes.
    static const bool on = QGuiApplication::platformName() == QLatin1String("xcb");
    return on;
}

std::vector<WindowRecord> TreeOf(uint32_t rootKey, const std::map<uint32_t, std::vector<uint32_t>>& kids) {
    std::vector<WindowRecord> out;
    auto root = g_entries.find(rootKey);
    if (root == g_entries.end()) return out;
    struct Item {
        uint32_t key;
        LONG x, y;  // the parent's client origin on the screen
    };
    std::vector<Item> stack{{rootKey, 0, 0}};
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        auto e = g_entries.find(it.key);
        if (e == g_entries.end()) continue;
        WindowRecord r = e->second.rec;
        OffsetRect(&r.rect, it.x, it.y);
        out.push_back(r);
        auto k = kids.find(it.key);
        if (k == kids.end()) continue;
        // Pushed last to first, so the children come out in their own order.
        for (auto c = k->second.rbegin(); c != k->second.rend(); ++c)
            stack.push_back({*c, r.rect.left, r.rect.top});
    }
    return out;
}

void Writer() {
    for (;;) {
        std::unique_lock<std::mutex> l(g_lock);
        g_wake.wait(l, [] { return !g_dirty.empty(); });
        // A dialog being built changes many windows at once: one write covers them.
        l.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        l.lock();
        std::set<uint32_t> dirty;
        dirty.swap(g_dirty);
        std::map<uint32_t, std::vector<uint32_t>> kids;
        for (auto& kv : g_entries)
            if (kv.second.rec.parentKey) kids[kv.second.rec.parentKey].push_back(kv.first);
        std::vector<std::pair<unsigned long, std::string>> writes;
        for (uint32_t root : dirty) {
            auto x = g_rootXid.find(root);
            if (x == g_rootXid.end() || !x->second) continue;
            writes.emplace_back(x->second, EncodeWindowTree(TreeOf(root, kids)));
        }
        l.unlock();
        for (auto& w : writes) x11::PutWindowTree(w.first, w.second);
    }
}

}  // namespace

void PublishWindow(Window* w) {
    if (!w || w->destroying || !Publishing()) return;
    Window* root = w;
    while ((root->style & WS_CHILD) && Find(root->parent)) root = Find(root->parent);
    Entry e;
    e.rec.key = WindowKey(w->hwnd);
    e.rec.parentKey = (w->style & WS_CHILD) && w->parent ? WindowKey(w->parent) : 0;
    e.rec.className = w->className;
    e.rec.id = (w->style & WS_CHILD) ? w->id : 0;
    e.rec.style = w->style;
    e.rec.rect = w->rect;
    if (w->control && w->control->Progress(&e.rec.pbLow, &e.rec.pbHigh, &e.rec.pbPos)) e.rec.progress = true;
    // A password never leaves its process, as the platform's edit refuses it to others.
    if (w->kind == Kind::Edit && (w->style & ES_PASSWORD))
        e.rec.text = std::wstring();
    else
        e.rec.text = w->control ? w->control->Text(*w) : w->text;
    e.rootKey = WindowKey(root->hwnd);
    unsigned long xid = root->widget ? (unsigned long)root->widget->internalWinId() : 0;
    std::lock_guard<std::mutex> g(g_lock);
    auto old = g_entries.find(e.rec.key);
    if (old != g_entries.end() && old->second.rootKey != e.rootKey) g_dirty.insert(old->second.rootKey);
    g_entries[e.rec.key] = e;
    g_rootXid[e.rootKey] = xid;
    g_dirty.insert(e.rootKey);
    if (!g_writerStarted) {
        g_writerStarted = true;
        // The writer's connection is opened here: opening reads the environment, and the
        // user-interface thread may be changing it meanwhile (the web engine sets a variable
        // as it starts, right after a dialog's first windows are published).
        x11::Connect();
        std::thread(Writer).detach();
    }
    g_wake.notify_one();
}

void UnpublishWindow(HWND hwnd) {
    if (!Publishing()) return;
    uint32_t key = WindowKey(hwnd);
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_entries.find(key);
    if (it == g_entries.end()) return;
    uint32_t root = it->second.rootKey;
    g_entries.erase(it);
    if (root == key) {
        g_rootXid.erase(root);  // the X11 window goes with it
        return;
    }
    g_dirty.insert(root);
    g_wake.notify_one();
}

}  // namespace standin::ui
