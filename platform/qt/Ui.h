// The Qt backend's application and its user-interface thread, which every Qt area stands on:
// calls run there, work and events queued for it, its modal loops, wide and Qt text.
#pragma once

#include <windows.h>

#include <QEvent>
#include <QString>

#include <functional>
#include <string>

#include "kernel/standin.h"

class QEventLoop;

namespace standin::ui {

// Data another thread hands over through Qt (a posted event, a queued call) is ordered by
// Qt's own locks and atomics, which the thread sanitizer cannot see: Qt is not built with it.
// In such a build the hand-over is told to it for what it is, the sender's writes before the
// receiver's reads: HandOver(p) by the sender once p is whole, TakeOver(p) by the receiver
// before it reads anything of p. Elsewhere both are nothing.
#if STANDIN_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
inline void HandOver(const void* p) {
    __tsan_release(const_cast<void*>(p));
}
inline void TakeOver(const void* p) {
    __tsan_acquire(const_cast<void*>(p));
}
#else
inline void HandOver(const void*) {}
inline void TakeOver(const void*) {}
#endif

// Creates the application object on first use; the thread that does so is the
// user-interface thread.
void EnsureApp();
// Runs hook right before the application object is made (settings Qt reads only then); a hook
// added after that never runs. Call from static initialisation.
void AddStartHook(void (*hook)());
bool OnUiThread();
DWORD UiThreadId();
// Runs fn on the user-interface thread and waits for it (inline when already there).
void RunOnUi(const std::function<void()>& fn);
// Queues fn for the user-interface thread and returns at once.
void PostToUi(std::function<void()> fn);

// An event that carries its own work for the user-interface thread: PostUiEvent hands it over
// and queues it behind everything queued before it (calls and work of the two above included);
// Run runs there, inside whatever event loop the thread is running.
struct UiEvent : QEvent {
    UiEvent();
    virtual void Run() = 0;
};
void PostUiEvent(UiEvent* e);

// Modal loops: each runs a Qt event loop until ended; PostQuitMessage ends them all.
bool QuitPending();
void RegisterLoop(QEventLoop* loop);
void UnregisterLoop(QEventLoop* loop);

// Wide text and Qt text.
QString Q(const std::wstring& s);
QString Q(LPCWSTR s);
std::wstring W(const QString& s);

}  // namespace standin::ui
