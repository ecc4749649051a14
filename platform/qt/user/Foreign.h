// Other processes' windows, one room: this process's windows published for them to read
// (Publish.cpp), theirs read back (Foreign.cpp), both through X11 (X11.cpp) in the text form
// of WindowRecord.h. It stands on the window table alone.
#pragma once

#include "user/WindowTable.h"

namespace standin::ui {

// What other processes read of this process's windows: called on the user-interface thread
// after anything they read changed (text, styles, place, progress), and when a window ends.
void PublishWindow(Window* w);
void UnpublishWindow(HWND hwnd);

// Another process's window as it published it (Foreign.cpp); false with
// ERROR_INVALID_WINDOW_HANDLE when it is gone. `shown`: it and every parent are visible.
struct ForeignWindow {
    std::wstring className, text;
    int id = 0;
    DWORD style = 0;
    RECT rect{};
    bool shown = false;
    bool progress = false;
    int pbLow = 0, pbHigh = 0, pbPos = 0;
    HWND parent = nullptr;
};
bool ReadForeign(HWND hwnd, ForeignWindow* out);
// Every window below a foreign window, each after its parent, in the children's order.
std::vector<HWND> ForeignDescendants(HWND hwnd);
LRESULT ForeignSendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Other processes' windows through X11: the close request (WM_DELETE_WINDOW). Fails for a
// window that has gone or when there is no display.
BOOL X11PostClose(unsigned long xid);

// The X11 side (X11.cpp). A window's published tree is a property of its top-level window.
namespace x11 {
// Opens this process's own connection to the X server (once). Opening reads the environment,
// which only the user-interface thread may do while another thread could change it: that
// thread calls this before the first call of another thread needs the connection.
void Connect();
void PutWindowTree(unsigned long xid, const std::string& text);
// False when the window has no tree (not a stand-in window, or gone).
bool GetWindowTree(unsigned long xid, std::string* text);
// A top-level X11 window of a program that publishes no tree: title, WM_CLASS, mapped
// state and place. False when the window is gone.
bool PlainWindow(unsigned long xid, ForeignWindow* out);
}  // namespace x11

}  // namespace standin::ui
