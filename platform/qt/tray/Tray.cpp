// The notification area: each icon is a Qt system tray icon whose record outlives a
// missing tray.
#include <QIcon>
#include <QSystemTrayIcon>

#include <map>
#include <mutex>

#include <shellapi.h>

#include "kernel/standin.h"
#include "user/ResourceImages.h"
#include "user/WindowTable.h"

using namespace standin::ui;
using standin::Gap;

namespace {
struct TrayEntry {
    NOTIFYICONDATAW data{};
    QSystemTrayIcon* icon = nullptr;
};
std::map<std::pair<HWND, UINT>, TrayEntry>& g_tray = *new std::map<std::pair<HWND, UINT>, TrayEntry>;

void Notify(HWND hwnd, UINT msg, UINT id, UINT mouse) {
    if (msg) PostMessageW(hwnd, msg, WPARAM(id), LPARAM(mouse));
}

// A new icon of the window's whose clicks and balloon clicks become its callback messages.
QSystemTrayIcon* NewIcon(HWND hwnd, UINT id) {
    auto* icon = new QSystemTrayIcon;
    QObject::connect(icon, &QSystemTrayIcon::activated, [hwnd, id](QSystemTrayIcon::ActivationReason r) {
        auto found = g_tray.find(std::make_pair(hwnd, id));
        if (found == g_tray.end() || !(found->second.data.uFlags & NIF_MESSAGE)) return;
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
    QObject::connect(icon, &QSystemTrayIcon::messageClicked, [hwnd, id] {
        auto found = g_tray.find(std::make_pair(hwnd, id));
        if (found != g_tray.end())
            Notify(hwnd, found->second.data.uCallbackMessage, id, NIN_BALLOONUSERCLICK);
    });
    return icon;
}

// The balloon the data asks for, kept with the entry, and its shown notification.
void ShowBalloon(TrayEntry& e, const NOTIFYICONDATAW* d) {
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
                e.icon = NewIcon(d->hWnd, d->uID);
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
                Gap("tray", "Shell_NotifyIcon operation " + std::to_string(op));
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
            ShowBalloon(e, d);
        }
        ok = TRUE;
    });
    return ok;
}
