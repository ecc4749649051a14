// Painting: the paint passes under way, the windows' update requests, device contexts of
// windows. Stands on messages (WM_ERASEBKGND) and the drawing area.
#pragma once

#include <QRect>

#include "user/WindowTable.h"

class QPainter;

namespace standin::ui {

// A window's paint pass under way (its widget's paint event), user-interface thread only.
struct PaintState {
    QPainter* painter;
    QRect clip;
    bool begun = false;  // a BeginPaint of this pass validated the window
};
extern std::map<HWND, PaintState>& g_painting;

void RepaintNow(Window* w);
void ScheduleUpdate(Window* w, const RECT* rc, bool erase);

}  // namespace standin::ui
