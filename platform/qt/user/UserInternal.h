// The window layer's contract with the framework classes and the dialog manager built on it,
// Qt-free. Declarations only: each group is implemented in the room named beside it (see
// platform/README.md) and called only from that room or above. Never included by the system's
// code.
#pragma once

#include <windows.h>

namespace standin::user {

// Application (App.cpp).
// Starts the user-interface thread's application object (the program entry calls it
// on the main thread, so that thread is the user-interface thread).
void InitUserInterface();
// Names the display system for the application about to start (QT_QPA_PLATFORM): X11 wherever
// an X display answers, Wayland only where there is no X display (said in one line on
// standard error). Before the application object exists only.
void ChooseDisplaySystem();
// Ends the application object at the program's end, on the user-interface thread, while the
// libraries and Qt's own static data still stand: the end of the application shuts the page
// engine down, whose GPU thread would otherwise still draw while the GL library ends with the
// process (a crash at the very end). Nothing on any other thread, nor before the first call.
void EndUserInterface();

// Classes and creation (Creation.cpp).
// Runs once, for the next window the calling thread creates, right after its handle
// exists and before any message reaches it (how the framework attaches its objects).
typedef void (*CreateHook)(HWND hwnd, void* context);
void SetCreateHook(CreateHook hook, void* context);

// Messages (Messages.cpp).
// The framework's message filter (PreTranslateMessage along the window tree), run for
// every input and posted message before it is dispatched. Returns TRUE when consumed.
typedef BOOL (*PreTranslateHook)(MSG* msg);
void SetPreTranslateHook(PreTranslateHook hook);

// Dialog state kept with the window (the window table, WindowTable.cpp).
void MarkDialog(HWND hwnd, DLGPROC proc, LPARAM initParam);
bool IsDialogWindow(HWND hwnd);
void SetDialogEnded(HWND hwnd, INT_PTR result);
bool DialogEnded(HWND hwnd, INT_PTR* result);
int GetDefId(HWND hwnd);
void SetDefId(HWND hwnd, int id);

// Application (App.cpp).
// Runs the user-interface thread's events until done() is true or the quit message
// arrives (returns false then). `wake` must be called whenever done() may have changed.
typedef bool (*DoneFn)(void* context);
bool RunLoopUntil(DoneFn done, void* context, void (*onIdle)(void*), void* idleContext);
void WakeLoops();

// Dialogs (Dialog.cpp) and the resource tables (Resources.cpp).
// Creates a dialog's window and controls from a template; sends WM_INITDIALOG.
HWND CreateDialogFromTemplate(const ResDialog* tpl, HWND owner, DLGPROC proc, LPARAM initParam);
const ResDialog* FindDialogTemplate(LPCWSTR name);

// Resources of the registered tables.
const ResMenu* FindMenu(LPCWSTR name);
const ResBinary* FindBinary(LPCWSTR type, LPCWSTR name);

// Messages (Messages.cpp): the message whose window procedure is running on this thread.
const MSG* CurrentMessage();

}  // namespace standin::user
