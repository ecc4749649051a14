// Icons, cursors and bitmaps loaded from the program's resources, the stock icons and
// cursors, and drawing an icon. A cursor is an icon handle that carries a Qt cursor shape, as HCURSOR and
// HICON are one kind of handle on the platform.
#include <QBuffer>
#include <QCursor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "gdi/Gdi.h"
#include "kernel/standin.h"
#include "user/ResourceImages.h"
#include "user/UserInternal.h"
#include "user/WindowTable.h"

namespace standin::ui {

namespace {

struct IconObj {
    QImage big, small;
    bool cursor = false;
    int shape = Qt::ArrowCursor;
};

// The tables are never destroyed: a program may end with exit() from any thread
// while windows still exist, and static destructors must not race the user-interface thread.
std::mutex g_lock;
std::map<uintptr_t, IconObj>& g_icons = *new std::map<uintptr_t, IconObj>;
uintptr_t g_nextIcon = 0x40000;
std::map<std::pair<int, UINT>, HICON> g_loaded;  // (kind, id) -> shared handle

HICON AddIcon(IconObj o) {
    std::lock_guard<std::mutex> g(g_lock);
    uintptr_t v = (g_nextIcon += 4);
    g_icons[v] = std::move(o);
    return reinterpret_cast<HICON>(v);
}

QImage Decode(const ResBinary* b, int wantSize) {
    if (!b) return QImage();
    QByteArray bytes(reinterpret_cast<const char*>(b->begin), int(b->end - b->begin));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    QImage best;
    // An ICO holds several sizes: take the one asked for, else the largest.
    int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToNextImage()) break;
        QImage img = reader.read();
        if (img.isNull()) continue;
        if (img.width() == wantSize) return img;
        if (best.isNull() || img.width() > best.width()) best = img;
    }
    return best;
}

QImage StockIconImage(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(size / 8, size / 8, size * 3 / 4, size * 3 / 4), QColor(255, 255, 255));
    p.setPen(QPen(QColor(0, 84, 166), std::max(1, size / 16)));
    p.drawRect(QRect(size / 8, size / 8, size * 3 / 4, size * 3 / 4));
    p.fillRect(QRect(size / 8, size / 8, size * 3 / 4, size / 5), QColor(0, 84, 166));
    return img;
}

UINT IdOf(LPCWSTR name) {
    return IS_INTRESOURCE(name) ? UINT(reinterpret_cast<ULONG_PTR>(name)) : 0;
}

}  // namespace

HICON IconFromImage(const QImage& big, const QImage& small) {
    IconObj o;
    o.big = big;
    o.small = small.isNull() ? big.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation) : small;
    return AddIcon(o);
}

QImage IconImage(HICON icon, int size) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_icons.find(reinterpret_cast<uintptr_t>(icon));
    if (it == g_icons.end() || it->second.cursor) return QImage();
    const QImage& src = size <= 16 && !it->second.small.isNull() ? it->second.small : it->second.big;
    if (src.width() == size) return src;
    return src.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

int CursorShape(HCURSOR h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_icons.find(reinterpret_cast<uintptr_t>(h));
    return it == g_icons.end() ? int(Qt::ArrowCursor) : it->second.shape;
}

}  // namespace standin::ui

using namespace standin::ui;
using standin::Gap;

HICON LoadIconW(HINSTANCE inst, LPCWSTR name) {
    UINT id = IdOf(name);
    if (!inst && id >= 32512 && id <= 32518) {
        std::lock_guard<std::mutex> g(g_lock);
        auto key = std::make_pair(2, id);
        if (auto it = g_loaded.find(key); it != g_loaded.end()) return it->second;
        IconObj o;
        o.big = StockIconImage(32);
        o.small = StockIconImage(16);
        uintptr_t v = (g_nextIcon += 4);
        g_icons[v] = o;
        return g_loaded[key] = reinterpret_cast<HICON>(v);
    }
    if (!id) {
        Gap("user", "icons named by string");
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (auto it = g_loaded.find(std::make_pair(0, id)); it != g_loaded.end()) return it->second;
    }
    const ResBinary* b = standin::user::FindBinary(RT_GROUP_ICON, name);
    QImage big = Decode(b, 32);
    if (big.isNull()) {
        if (b) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    QImage small = Decode(b, 16);
    HICON h = IconFromImage(
        big.width() == 32 ? big : big.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation),
        small.width() == 16 ? small : QImage());
    std::lock_guard<std::mutex> g(g_lock);
    return g_loaded[std::make_pair(0, id)] = h;
}

HCURSOR LoadCursorW(HINSTANCE inst, LPCWSTR name) {
    UINT id = IdOf(name);
    if (inst || !id) {
        Gap("user", "cursors from resources");
        return nullptr;
    }
    int shape;
    switch (id) {
        case 32512:
            shape = Qt::ArrowCursor;
            break;
        case 32513:
            shape = Qt::IBeamCursor;
            break;
        case 32514:
            shape = Qt::WaitCursor;
            break;
        case 32515:
            shape = Qt::CrossCursor;
            break;
        case 32646:
            shape = Qt::SizeAllCursor;
            break;
        case 32648:
            shape = Qt::ForbiddenCursor;
            break;
        case 32649:
            shape = Qt::PointingHandCursor;
            break;
        default:
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
    }
    std::lock_guard<std::mutex> g(g_lock);
    auto key = std::make_pair(1, id);
    if (auto it = g_loaded.find(key); it != g_loaded.end()) return it->second;
    IconObj o;
    o.cursor = true;
    o.shape = shape;
    uintptr_t v = (g_nextIcon += 4);
    g_icons[v] = o;
    return g_loaded[key] = reinterpret_cast<HCURSOR>(v);
}

namespace {
// Set on the user-interface thread (WM_SETCURSOR), read from any.
std::atomic<HCURSOR> g_cursor{nullptr};
}  // namespace

HCURSOR SetCursor(HCURSOR h) {
    HCURSOR old = g_cursor.exchange(h);
    RunOnUi([&] {
        // The cursor shows over the window whose WM_SETCURSOR is running.
        const MSG* m = standin::user::CurrentMessage();
        HWND target = nullptr;
        if (m && m->message == WM_SETCURSOR) target = reinterpret_cast<HWND>(m->wParam);
        Window* w = Find(target);
        if (w && w->widget) {
            if (h)
                w->widget->setCursor(QCursor(Qt::CursorShape(CursorShape(h))));
            else
                w->widget->setCursor(QCursor(Qt::BlankCursor));
        }
    });
    return old;
}

HCURSOR GetCursor(void) {
    return g_cursor;
}

BOOL DestroyIcon(HICON h) {
    std::lock_guard<std::mutex> g(g_lock);
    for (auto& kv : g_loaded)
        if (kv.second == h) return TRUE;  // shared resource icons stay
    return g_icons.erase(reinterpret_cast<uintptr_t>(h)) ? TRUE : FALSE;
}

HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR name) {
    const ResBinary* b = standin::user::FindBinary(RT_BITMAP, name);
    if (!b) return nullptr;
    // Each resource is decoded once: windows that load their bitmaps in every paint (as skins do)
    // then get a new bitmap object that shares the pixels until it is drawn on.
    static std::mutex decodedLock;
    static std::map<const ResBinary*, QImage>& decoded = *new std::map<const ResBinary*, QImage>;
    QImage img;
    {
        std::lock_guard<std::mutex> g(decodedLock);
        if (auto it = decoded.find(b); it != decoded.end()) img = it->second;
    }
    if (img.isNull()) {
        if (!img.loadFromData(b->begin, int(b->end - b->begin))) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return nullptr;
        }
        img = img.convertToFormat(QImage::Format_RGB32);
        std::lock_guard<std::mutex> g(decodedLock);
        decoded.emplace(b, img);
    }
    return standin::gdi::NewBitmap(img);
}

HANDLE LoadImageW(HINSTANCE inst, LPCWSTR name, UINT type, int, int, UINT) {
    switch (type) {
        case IMAGE_BITMAP:
            return LoadBitmapW(inst, name);
        case IMAGE_ICON:
            return LoadIconW(inst, name);
        case IMAGE_CURSOR:
            return LoadCursorW(inst, name);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    if (!icon) return FALSE;
    QImage img = IconImage(icon, 32);
    if (!img.isNull()) standin::gdi::PaintOn(hdc, [&](QPainter& p) { p.drawImage(QPoint(x, y), img); });
    return TRUE;
}
