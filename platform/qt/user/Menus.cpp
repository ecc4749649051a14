// Menus: the menu objects, menus from resources, the system menu and pop-up menus shown
// as Qt menus.
#include <QAction>
#include <QMenu>

#include <map>
#include <vector>

#include "kernel/standin.h"
#include "user/Messages.h"
#include "user/UserInternal.h"
#include "user/WindowTable.h"

using namespace standin::ui;
using standin::Gap;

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

// Shows the menu modally at the screen point; returns the chosen id or 0.
UINT ExecMenu(HMENU menu, int x, int y, HWND) {
    QMenu qm;
    UINT chosen = 0;
    Build(&qm, menu, &chosen);
    qm.exec(QPoint(x, y));
    return chosen;
}
}  // namespace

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
