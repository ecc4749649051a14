// Icons, cursors and bitmaps from resources; menus; the message box; the tray; the
// X11 windows of other processes.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QBuffer>

#include <algorithm>
#include <map>
#include <mutex>

#include <shellapi.h>

#include "Ui.h"
#include "Widgets.h"
#include "kernel/standin.h"
#include "user/UserInternal.h"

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

bool IsCursorHandle(HCURSOR h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_icons.find(reinterpret_cast<uintptr_t>(h));
    return it != g_icons.end() && it->second.cursor;
}

int CursorShape(HCURSOR h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_icons.find(reinterpret_cast<uintptr_t>(h));
    return it == g_icons.end() ? int(Qt::ArrowCursor) : it->second.shape;
}

QString FaceFor(const std::wstring& face) {
    // The platform's dialog fonts are not installed; the CJK font draws both scripts.
    (void)face;
    return QStringLiteral("WenQuanYi Zen Hei");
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
HCURSOR g_cursor = nullptr;
}

HCURSOR SetCursor(HCURSOR h) {
    HCURSOR old = g_cursor;
    g_cursor = h;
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
    QImage img;
    if (!img.loadFromData(b->begin, int(b->end - b->begin))) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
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

// ---- Menus ----

namespace {
struct MenuItem {
    UINT flags;
    UINT_PTR id;
    std::wstring text;
    HMENU sub;
};
struct MenuObj {
    std::vector<MenuItem> items;
    bool system = false;
};
std::map<uintptr_t, MenuObj>& g_menus = *new std::map<uintptr_t, MenuObj>;
uintptr_t g_nextMenu = 0x50000;

MenuObj* GetMenu(HMENU h) {
    auto it = g_menus.find(reinterpret_cast<uintptr_t>(h));
    return it == g_menus.end() ? nullptr : &it->second;
}

HMENU NewMenu() {
    uintptr_t v = (g_nextMenu += 4);
    g_menus[v] = MenuObj{};
    return reinterpret_cast<HMENU>(v);
}

MenuItem* ItemAt(MenuObj* m, UINT pos, UINT flags, MenuObj** owner = nullptr) {
    if (flags & MF_BYPOSITION) {
        if (pos >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        return &m->items[pos];
    }
    for (auto& it : m->items) {
        if (!(it.flags & MF_POPUP) && it.id == pos) {
            if (owner) *owner = m;
            return &it;
        }
        if (it.flags & MF_POPUP)
            if (MenuObj* s = GetMenu(it.sub))
                if (MenuItem* r = ItemAt(s, pos, flags, owner)) return r;
    }
    return nullptr;
}

void Build(QMenu* qm, HMENU h, UINT* chosen) {
    MenuObj* m = GetMenu(h);
    if (!m) return;
    for (const MenuItem& it : m->items) {
        if (it.flags & MF_SEPARATOR) {
            qm->addSeparator();
            continue;
        }
        QString text = Q(it.text);
        if (it.flags & MF_POPUP) {
            QMenu* sub = qm->addMenu(text);
            Build(sub, it.sub, chosen);
            sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            continue;
        }
        QAction* a = qm->addAction(text);
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        if (it.flags & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        UINT id = UINT(it.id);
        QObject::connect(a, &QAction::triggered, [chosen, id] { *chosen = id; });
    }
}
}  // namespace

namespace standin::ui {
UINT ExecMenu(HMENU menu, int x, int y, HWND) {
    QMenu qm;
    UINT chosen = 0;
    Build(&qm, menu, &chosen);
    qm.exec(QPoint(x, y));
    return chosen;
}
}  // namespace standin::ui

HMENU CreateMenu(void) {
    HMENU h = nullptr;
    RunOnUi([&] { h = NewMenu(); });
    return h;
}

HMENU CreatePopupMenu(void) {
    return CreateMenu();
}

HMENU LoadMenuW(HINSTANCE, LPCWSTR name) {
    const ResMenu* rm = standin::user::FindMenu(name);
    if (!rm) return nullptr;
    HMENU root = nullptr;
    RunOnUi([&] {
        root = NewMenu();
        std::vector<HMENU> stack{root};
        for (size_t i = 0; i < rm->itemCount; ++i) {
            const ResMenuItem& it = rm->items[i];
            int depth = std::max(0, std::min<int>(it.depth, int(stack.size()) - 1));
            stack.resize(size_t(depth) + 1);
            MenuObj* parent = GetMenu(stack.back());
            MenuItem mi{it.flags, it.id, it.text ? it.text : L"", nullptr};
            if (it.flags & MF_POPUP) {
                mi.sub = NewMenu();
                parent = GetMenu(stack.back());  // the map may have grown
                parent->items.push_back(mi);
                stack.push_back(mi.sub);
            } else {
                parent->items.push_back(mi);
            }
        }
    });
    return root;
}

BOOL DestroyMenu(HMENU h) {
    BOOL ok = FALSE;
    RunOnUi([&] {
        MenuObj* m = GetMenu(h);
        if (!m) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return;
        }
        std::vector<HMENU> subs;
        for (auto& it : m->items)
            if (it.sub) subs.push_back(it.sub);
        g_menus.erase(reinterpret_cast<uintptr_t>(h));
        for (HMENU s : subs) DestroyMenu(s);
        ok = TRUE;
    });
    return ok;
}

BOOL IsMenu(HMENU h) {
    BOOL r = FALSE;
    RunOnUi([&] { r = GetMenu(h) != nullptr; });
    return r;
}

HMENU GetSubMenu(HMENU h, int pos) {
    HMENU r = nullptr;
    RunOnUi([&] {
        MenuObj* m = GetMenu(h);
        if (m && pos >= 0 && size_t(pos) < m->items.size() && (m->items[size_t(pos)].flags & MF_POPUP))
            r = m->items[size_t(pos)].sub;
    });
    return r;
}

int GetMenuItemCount(HMENU h) {
    int r = -1;
    RunOnUi([&] {
        if (MenuObj* m = GetMenu(h))
            r = int(m->items.size());
        else
            SetLastError(ERROR_INVALID_MENU_HANDLE);
    });
    return r;
}

UINT GetMenuItemID(HMENU h, int pos) {
    UINT r = UINT(-1);
    RunOnUi([&] {
        MenuObj* m = GetMenu(h);
        if (m && pos >= 0 && size_t(pos) < m->items.size() && !(m->items[size_t(pos)].flags & MF_POPUP))
            r = UINT(m->items[size_t(pos)].id);
    });
    return r;
}

int GetMenuStringW(HMENU h, UINT item, LPWSTR buf, int n, UINT flags) {
    int r = 0;
    RunOnUi([&] {
        MenuObj* m = GetMenu(h);
        MenuItem* it = m ? ItemAt(m, item, flags) : nullptr;
        if (!it) return;
        r = int(it->text.size());
        if (buf && n > 0) {
            r = std::min(r, n - 1);
            std::copy(it->text.begin(), it->text.begin() + r, buf);
            buf[r] = 0;
        }
    });
    return r;
}

BOOL InsertMenuW(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCWSTR text) {
    BOOL ok = FALSE;
    RunOnUi([&] {
        MenuObj* m = GetMenu(h);
        if (!m) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return;
        }
        MenuItem mi{flags & ~(MF_BYPOSITION | MF_APPEND), (flags & MF_POPUP) ? 0 : id,
                    (text && !(flags & MF_SEPARATOR)) ? text : L"",
                    (flags & MF_POPUP) ? reinterpret_cast<HMENU>(id) : nullptr};
        size_t at = m->items.size();
        if (!(flags & MF_APPEND) && pos != UINT(-1)) {
            if (flags & MF_BYPOSITION) {
                at = std::min<size_t>(pos, m->items.size());
            } else {
                for (size_t i = 0; i < m->items.size(); ++i)
                    if (m->items[i].id == pos) at = i;
            }
        }
        m->items.insert(m->items.begin() + long(at), mi);
        ok = TRUE;
    });
    return ok;
}

BOOL AppendMenuW(HMENU h, UINT flags, UINT_PTR id, LPCWSTR text) {
    return InsertMenuW(h, UINT(-1), flags | MF_APPEND, id, text);
}

BOOL ModifyMenuW(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCWSTR text) {
    BOOL ok = FALSE;
    RunOnUi([&] {
        MenuObj* m = GetMenu(h);
        MenuItem* it = m ? ItemAt(m, pos, flags) : nullptr;
        if (!it) return;
        it->flags = flags & ~MF_BYPOSITION;
        it->id = id;
        it->text = text ? text : L"";
        ok = TRUE;
    });
    return ok;
}

BOOL RemoveMenu(HMENU h, UINT pos, UINT flags) {
    BOOL ok = FALSE;
    RunOnUi([&] {
        MenuObj *m = GetMenu(h), *owner = nullptr;
        MenuItem* it = m ? ItemAt(m, pos, flags, &owner) : nullptr;
        if (!it) return;
        owner->items.erase(owner->items.begin() + (it - owner->items.data()));
        ok = TRUE;
    });
    return ok;
}

BOOL DeleteMenu(HMENU h, UINT pos, UINT flags) {
    HMENU sub = nullptr;
    RunOnUi([&] {
        MenuObj* m = GetMenu(h);
        MenuItem* it = m ? ItemAt(m, pos, flags) : nullptr;
        if (it && (it->flags & MF_POPUP)) sub = it->sub;
    });
    BOOL ok = RemoveMenu(h, pos, flags);
    if (ok && sub) DestroyMenu(sub);
    return ok;
}

DWORD CheckMenuItem(HMENU h, UINT item, UINT check) {
    DWORD r = DWORD(-1);
    RunOnUi([&] {
        MenuObj* m = GetMenu(h);
        MenuItem* it = m ? ItemAt(m, item, check) : nullptr;
        if (!it) return;
        r = it->flags & MF_CHECKED;
        it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    });
    return r;
}

BOOL EnableMenuItem(HMENU h, UINT item, UINT enable) {
    BOOL r = -1;
    RunOnUi([&] {
        MenuObj* m = GetMenu(h);
        MenuItem* it = m ? ItemAt(m, item, enable) : nullptr;
        if (!it) return;
        r = BOOL(it->flags & (MF_GRAYED | MF_DISABLED));
        it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    });
    return r;
}

HMENU GetSystemMenu(HWND hWnd, BOOL revert) {
    HMENU r = nullptr;
    RunOnUi([&] {
        Window* w = Find(hWnd);
        if (!w) return;
        if (revert) {
            if (w->sysMenu) DestroyMenu(w->sysMenu);
            w->sysMenu = nullptr;
            return;
        }
        if (!w->sysMenu) {
            w->sysMenu = NewMenu();
            MenuObj* m = GetMenu(w->sysMenu);
            m->system = true;
            UINT minGray = (w->style & WS_MINIMIZEBOX) ? 0 : MF_GRAYED;
            UINT maxGray = (w->style & WS_MAXIMIZEBOX) ? 0 : MF_GRAYED;
            UINT sizeGray = (w->style & WS_THICKFRAME) ? 0 : MF_GRAYED;
            m->items.push_back({MF_STRING | MF_GRAYED, SC_RESTORE, L"还原(&R)", nullptr});
            m->items.push_back({MF_STRING, SC_MOVE, L"移动(&M)", nullptr});
            m->items.push_back({MF_STRING | sizeGray, SC_SIZE, L"大小(&S)", nullptr});
            m->items.push_back({MF_STRING | minGray, SC_MINIMIZE, L"最小化(&N)", nullptr});
            m->items.push_back({MF_STRING | maxGray, SC_MAXIMIZE, L"最大化(&X)", nullptr});
            m->items.push_back({MF_SEPARATOR, 0, L"", nullptr});
            m->items.push_back({MF_STRING, SC_CLOSE, L"关闭(&C)\tAlt+F4", nullptr});
        }
        r = w->sysMenu;
    });
    return r;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hWnd, const RECT*) {
    BOOL r = FALSE;
    RunOnUi([&] {
        MenuObj* m = GetMenu(menu);
        if (!m) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return;
        }
        bool system = m->system;
        if (!(flags & TPM_RETURNCMD) && !Find(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        if (Window* w = Find(hWnd)) CallProc(w, WM_ENTERMENULOOP, FALSE, 0);
        UINT chosen = ExecMenu(menu, x, y, hWnd);
        if (Window* w = Find(hWnd)) CallProc(w, WM_EXITMENULOOP, FALSE, 0);
        if (flags & TPM_RETURNCMD) {
            r = BOOL(chosen);
            return;
        }
        if (chosen && !(flags & TPM_NONOTIFY))
            PostMessageW(hWnd, system ? WM_SYSCOMMAND : WM_COMMAND, system ? chosen : MAKEWPARAM(chosen, 0),
                         0);
        r = TRUE;
    });
    return r;
}

// ---- Message box ----

int MessageBoxW(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type) {
    int result = 0;
    RunOnUi([&] {
        Window* owner = Find(hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr);
        QMessageBox box(owner && owner->widget ? owner->widget.data() : nullptr);
        box.setWindowTitle(caption ? Q(caption) : QStringLiteral("错误"));
        box.setText(Q(text));
        switch (type & MB_ICONMASK) {
            case MB_ICONHAND:
                box.setIcon(QMessageBox::Critical);
                break;
            case MB_ICONQUESTION:
                box.setIcon(QMessageBox::Question);
                break;
            case MB_ICONEXCLAMATION:
                box.setIcon(QMessageBox::Warning);
                break;
            case MB_ICONASTERISK:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
        }
        struct B {
            int id;
            const char16_t* label;
            QMessageBox::ButtonRole role;
        };
        std::vector<B> buttons;
        auto add = [&buttons](int id, const char16_t* label, QMessageBox::ButtonRole role) {
            buttons.push_back(B{id, label, role});
        };
        switch (type & MB_TYPEMASK) {
            case MB_OK:
                add(IDOK, u"确定", QMessageBox::AcceptRole);
                break;
            case MB_OKCANCEL:
                add(IDOK, u"确定", QMessageBox::AcceptRole);
                add(IDCANCEL, u"取消", QMessageBox::RejectRole);
                break;
            case MB_YESNO:
                add(IDYES, u"是(&Y)", QMessageBox::YesRole);
                add(IDNO, u"否(&N)", QMessageBox::NoRole);
                break;
            case MB_YESNOCANCEL:
                add(IDYES, u"是(&Y)", QMessageBox::YesRole);
                add(IDNO, u"否(&N)", QMessageBox::NoRole);
                add(IDCANCEL, u"取消", QMessageBox::RejectRole);
                break;
            case MB_RETRYCANCEL:
                add(IDRETRY, u"重试(&R)", QMessageBox::AcceptRole);
                add(IDCANCEL, u"取消", QMessageBox::RejectRole);
                break;
            default:
                Gap("user", "message box button set " + std::to_string(type & MB_TYPEMASK));
                return;
        }
        std::map<QAbstractButton*, int> ids;
        size_t def = (type & MB_DEFBUTTON2) ? 1 : 0;
        for (size_t i = 0; i < buttons.size(); ++i) {
            QPushButton* b = box.addButton(QString::fromUtf16(buttons[i].label), buttons[i].role);
            ids[b] = buttons[i].id;
            if (i == def) box.setDefaultButton(b);
            if (buttons[i].id == IDCANCEL) box.setEscapeButton(b);
        }
        // Esc closes a box only when it has a Cancel button, as on the platform.
        if (buttons.size() == 1 && buttons[0].id == IDOK) box.setEscapeButton(box.buttons().front());
        bool ownerWasEnabled = owner && !(owner->style & WS_DISABLED);
        if (ownerWasEnabled) EnableWindow(owner->hwnd, FALSE);
        box.exec();
        if (ownerWasEnabled && Find(hWnd)) EnableWindow(GetAncestor(hWnd, GA_ROOT), TRUE);
        auto it = ids.find(box.clickedButton());
        result = it == ids.end() ? ((type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL) : it->second;
    });
    return result;
}

// ---- Tray ----

namespace {
struct TrayEntry {
    NOTIFYICONDATAW data{};
    QSystemTrayIcon* icon = nullptr;
};
std::map<std::pair<HWND, UINT>, TrayEntry>& g_tray = *new std::map<std::pair<HWND, UINT>, TrayEntry>;

void Notify(HWND hwnd, UINT msg, UINT id, UINT mouse) {
    if (msg) PostMessageW(hwnd, msg, WPARAM(id), LPARAM(mouse));
}
}  // namespace

BOOL Shell_NotifyIconW(DWORD op, PNOTIFYICONDATAW d) {
    if (!d || (d->cbSize != 956 && d->cbSize != sizeof(NOTIFYICONDATAW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL ok = FALSE;
    RunOnUi([&] {
        if (d->hWnd && !Find(d->hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        auto key = std::make_pair(d->hWnd, d->uID);
        auto it = g_tray.find(key);
        switch (op) {
            case NIM_ADD: {
                if (it != g_tray.end()) {
                    SetLastError(ERROR_ALREADY_EXISTS);
                    return;
                }
                TrayEntry& e = g_tray[key];
                e.data = *d;
                e.data.cbSize = sizeof(NOTIFYICONDATAW);
                e.icon = new QSystemTrayIcon;
                HWND hwnd = d->hWnd;
                UINT id = d->uID;
                QObject::connect(e.icon, &QSystemTrayIcon::activated,
                                 [hwnd, id](QSystemTrayIcon::ActivationReason r) {
                                     auto found = g_tray.find(std::make_pair(hwnd, id));
                                     if (found == g_tray.end() || !(found->second.data.uFlags & NIF_MESSAGE))
                                         return;
                                     UINT cb = found->second.data.uCallbackMessage;
                                     // Qt reports a click once; the shell reports the press and the release.
                                     switch (r) {
                                         case QSystemTrayIcon::Trigger:
                                             Notify(hwnd, cb, id, WM_LBUTTONDOWN);
                                             Notify(hwnd, cb, id, WM_LBUTTONUP);
                                             break;
                                         case QSystemTrayIcon::DoubleClick:
                                             Notify(hwnd, cb, id, WM_LBUTTONDBLCLK);
                                             break;
                                         case QSystemTrayIcon::Context:
                                             Notify(hwnd, cb, id, WM_RBUTTONDOWN);
                                             Notify(hwnd, cb, id, WM_RBUTTONUP);
                                             break;
                                         default:
                                             break;
                                     }
                                 });
                QObject::connect(e.icon, &QSystemTrayIcon::messageClicked, [hwnd, id] {
                    auto found = g_tray.find(std::make_pair(hwnd, id));
                    if (found != g_tray.end())
                        Notify(hwnd, found->second.data.uCallbackMessage, id, NIN_BALLOONUSERCLICK);
                });
                break;
            }
            case NIM_MODIFY:
            case NIM_DELETE:
                if (it == g_tray.end()) {
                    SetLastError(ERROR_NOT_FOUND);
                    return;
                }
                break;
            default:
                Gap("shell", "Shell_NotifyIcon operation " + std::to_string(op));
                return;
        }
        if (op == NIM_DELETE) {
            delete it->second.icon;
            g_tray.erase(it);
            ok = TRUE;
            return;
        }
        TrayEntry& e = g_tray[key];
        if (d->uFlags & NIF_MESSAGE) e.data.uCallbackMessage = d->uCallbackMessage;
        if (d->uFlags & NIF_ICON) e.data.hIcon = d->hIcon;
        if (d->uFlags & NIF_TIP) wcsncpy(e.data.szTip, d->szTip, 127);
        e.data.uFlags |= d->uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
        if (e.data.hIcon) {
            QImage img = IconImage(e.data.hIcon, 32);
            if (!img.isNull()) e.icon->setIcon(QIcon(QPixmap::fromImage(img)));
        }
        e.icon->setToolTip(QString::fromWCharArray(e.data.szTip));
        if (op == NIM_ADD) e.icon->show();
        if ((d->uFlags & NIF_INFO) && d->szInfo[0]) {
            wchar_t text[256], title[64];
            wcsncpy(text, d->szInfo, 255);
            text[255] = 0;
            wcsncpy(title, d->szInfoTitle, 63);
            title[63] = 0;
            wcscpy(e.data.szInfo, text);
            wcscpy(e.data.szInfoTitle, title);
            e.data.dwInfoFlags = d->dwInfoFlags;
            e.data.uTimeout = d->uTimeout;
            QSystemTrayIcon::MessageIcon mi = QSystemTrayIcon::NoIcon;
            switch (d->dwInfoFlags & 0x0F) {
                case NIIF_INFO:
                    mi = QSystemTrayIcon::Information;
                    break;
                case NIIF_WARNING:
                    mi = QSystemTrayIcon::Warning;
                    break;
                case NIIF_ERROR:
                    mi = QSystemTrayIcon::Critical;
                    break;
                default:
                    break;
            }
            e.icon->showMessage(QString::fromWCharArray(title), QString::fromWCharArray(text), mi,
                                int(std::max<UINT>(d->uTimeout, 1000)));
            Notify(d->hWnd, e.data.uCallbackMessage, d->uID, NIN_BALLOONSHOW);
        }
        ok = TRUE;
    });
    return ok;
}
