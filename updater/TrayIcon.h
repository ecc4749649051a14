// The updater's icon in the notification area: record, adding, balloon and the notification
// handler's work. The window owns the record and decides when the icon shows.
#pragma once

#include <afxwin.h>

// Identifier of the icon, and of the menu resource its right click opens.
constexpr UINT kTrayIconId = 129;
// Message the shell sends to the window for mouse events on the icon (WM_USER + 100).
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 100;
// Message the window receives on a left click (WM_USER + 101).
constexpr UINT WM_TRAY_CLICK = WM_USER + 101;
// Full size of the shell's structure on current systems; set as such, whatever this build's is.
constexpr DWORD kNotifyIconDataSize = 956;

struct TrayIcon {
    NOTIFYICONDATAW m_nid = {};
    bool m_bShown = false;
    UINT m_nClickMessage = 0;
};

// Fills the record for `window` (no window: null handle) and adds the icon; the record counts
// as shown whatever the shell answered.
void AddTrayIcon(CWnd* window, TrayIcon* tray, HICON icon);
// Shows a balloon on a shown icon; does nothing while the icon is not shown.
void ShowTrayBalloon(LPCWSTR text, TrayIcon* tray, LPCWSTR title);
// Adds the icon again with the values of the first addition; nothing when it is shown.
void ReAddTrayIcon(TrayIcon* tray);
// Removes a shown icon from the notification area.
void RemoveTrayIcon(TrayIcon* tray);
// The window's handling of WM_TRAY_NOTIFY: 1 for another icon or a menu that cannot load,
// 0 otherwise. A left click sends m_nClickMessage; a right-button release opens menu 129.
LRESULT HandleTrayNotify(CWnd* window, TrayIcon* tray, UINT iconId, UINT mouseMessage);
