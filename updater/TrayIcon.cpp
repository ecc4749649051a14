#include "TrayIcon.h"

#include <cwchar>

namespace {
constexpr UINT kAddFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

void CopyText(WCHAR* field, size_t capacity, LPCWSTR text) {
    // The shell's fields are fixed arrays; longer texts are cut, never overrun.
    wcsncpy(field, text ? text : L"", capacity - 1);
    field[capacity - 1] = L'\0';
}
}  // namespace

void AddTrayIcon(CWnd* window, TrayIcon* tray, HICON icon) {
    NOTIFYICONDATAW& nid = tray->m_nid;
    nid.cbSize = kNotifyIconDataSize;
    nid.hWnd = window ? window->GetSafeHwnd() : nullptr;
    nid.hIcon = icon;
    nid.uID = kTrayIconId;
    nid.uFlags = kAddFlags;
    nid.uCallbackMessage = WM_TRAY_NOTIFY;
    CopyText(nid.szTip, sizeof(nid.szTip) / sizeof(nid.szTip[0]), L"update orlo");
    Shell_NotifyIconW(NIM_ADD, &nid);
    tray->m_bShown = true;
}

void ShowTrayBalloon(LPCWSTR text, TrayIcon* tray, LPCWSTR title) {
    if (!tray->m_bShown) return;
    NOTIFYICONDATAW& nid = tray->m_nid;
    nid.uFlags = NIF_INFO;
    nid.dwInfoFlags = NIIF_NOSOUND;
    nid.uTimeout = 5000;
    CopyText(nid.szInfo, sizeof(nid.szInfo) / sizeof(nid.szInfo[0]), text);
    CopyText(nid.szInfoTitle, sizeof(nid.szInfoTitle) / sizeof(nid.szInfoTitle[0]), title);
    Shell_NotifyIconW(NIM_MODIFY, &nid);
}

void ReAddTrayIcon(TrayIcon* tray) {
    if (tray->m_bShown) return;
    tray->m_nid.uFlags = kAddFlags;
    Shell_NotifyIconW(NIM_ADD, &tray->m_nid);
    tray->m_bShown = true;
}

void RemoveTrayIcon(TrayIcon* tray) {
    if (!tray->m_bShown) return;
    Shell_NotifyIconW(NIM_DELETE, &tray->m_nid);
    tray->m_bShown = false;
}

LRESULT HandleTrayNotify(CWnd* window, TrayIcon* tray, UINT iconId, UINT mouseMessage) {
    if (iconId != tray->m_nid.uID) return 1;
    switch (mouseMessage) {
        case WM_LBUTTONDOWN:
            if (tray->m_nClickMessage != 0) window->SendMessage(tray->m_nClickMessage, 0, 0);
            return 0;
        case WM_RBUTTONUP: {
            CMenu menu;
            if (!menu.LoadMenu(kTrayIconId)) return 1;
            CMenu* popup = menu.GetSubMenu(0);
            if (popup == nullptr) return 1;
            POINT cursor = {};
            GetCursorPos(&cursor);
            window->SetForegroundWindow();
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, window);
            menu.DestroyMenu();
            return 0;
        }
        default:
            return 0;
    }
}
