// The built-in controls, one file each (Button.cpp, Static.cpp, Edit.cpp, Progress.cpp), each
// keeping its state to itself: their class procedures and states for the class table, the
// edit's editor for window creation, and the painting the drawn controls share (Controls.cpp).
#pragma once

#include <memory>

#include "user/WindowTable.h"

class QWidget;

namespace standin::ui {

LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
std::unique_ptr<ControlState> NewButtonState();
std::unique_ptr<ControlState> NewStaticState();
std::unique_ptr<ControlState> NewEditState();
std::unique_ptr<ControlState> NewProgressState();

// The Qt editor of an edit being created (a text editor for ES_MULTILINE, a line editor
// otherwise) after its styles; its text changes reach the window.
QWidget* NewEditWidget(HWND h, QWidget* parent, DWORD style, DWORD exStyle);

// Painting the drawn controls share.
void Fill(HDC dc, const RECT& r, int sysColour);
void Frame3d(HDC dc, RECT r, bool sunken);
// The parent's colour answer (WM_CTLCOLOR*) for the control's context.
HBRUSH CtlColor(Window* w, HDC dc, UINT msg);

}  // namespace standin::ui
