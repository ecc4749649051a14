// Input: the Qt widgets that show the windows and turn Qt's input into messages, keyboard
// focus, mouse capture, and the move loop. Stands on messages and painting.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "user/WindowTable.h"

namespace standin::ui {

// The window with the keyboard focus and the one with the mouse capture (user-interface
// thread only).
extern HWND g_focus;
extern HWND g_capture;

// Window-manager-free moving while the left button is held.
void RunMoveLoop(Window* w);

// Shared event translation for every kind of widget.
class MessageBridge {
public:
    explicit MessageBridge(HWND hwnd) : m_hwnd(hwnd) {}
    HWND hwnd() const { return m_hwnd; }
    // Returns true when the messages consumed the event (the Qt base must not see it).
    bool mouse(QWidget* self, QEvent* e);
    bool key(QWidget* self, QEvent* e);
    void enter(QWidget* self);
    void leave(QWidget* self);
    void close(QWidget* self, QEvent* e);
    void focusIn(QWidget* self);
    void focusOut(QWidget* self);
    void moved(QWidget* self);
    void resized(QWidget* self);
    void stateChanged(QWidget* self);

private:
    HWND m_hwnd;
};

// Windows the stand-in paints itself: dialogs, buttons, statics, progress bars and plain
// windows. Painting runs the window's WM_PAINT with a paint context on this widget.
class StandinWidget : public QWidget {
public:
    StandinWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
    MessageBridge bridge;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void FollowCoverage(HWND h);
};

// The edit control's Qt editors: a line editor, and a text editor for a multi-line edit. Their
// members are the edit's (Edit.cpp); they are here so that WindowFromPoint finds their windows.
class StandinLineEdit : public QLineEdit {
public:
    StandinLineEdit(HWND hwnd, QWidget* parent);
    MessageBridge bridge;
    bool baseEvent(QEvent* e) { return QLineEdit::event(e); }

protected:
    bool event(QEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
};

class StandinTextEdit : public QPlainTextEdit {
public:
    StandinTextEdit(HWND hwnd, QWidget* parent);
    MessageBridge bridge;
    bool baseEvent(QEvent* e) { return QPlainTextEdit::event(e); }

protected:
    bool event(QEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
};

}  // namespace standin::ui
