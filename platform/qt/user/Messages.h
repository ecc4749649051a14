// Messages: the window procedure calls, the queue of posted messages and its delivery, the
// framework's message filter, timers. Stands on the window table and other processes' windows.
#pragma once

#include "user/UserInternal.h"
#include "user/WindowTable.h"

class QEvent;
class QWidget;

namespace standin::ui {

// Message delivery on the user-interface thread.
LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp);
void PostToQueue(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// While held (calls nest), messages posted to windows and threads wait and are delivered, in
// their order, once the last hold ends: a local loop that waits for something may run the
// engine's events without running the program's messages. User-interface thread only.
void HoldPostedMessages(bool hold);
// An input message from Qt: pre-translation (dialog keys), then the window procedure.
// Returns true when a handler consumed it.
bool DeliverInput(MSG& msg);
// The Qt event being turned into messages, so default procedures of Qt-drawn controls
// (edits) can let Qt handle it; set by the input translation while it delivers.
QEvent* CurrentInputEvent();
QWidget* CurrentInputWidget();
extern QEvent* g_inputEvent;
extern QWidget* g_inputWidget;
// The framework's message filter (SetPreTranslateHook), null without the framework.
extern user::PreTranslateHook g_preTranslate;

}  // namespace standin::ui
