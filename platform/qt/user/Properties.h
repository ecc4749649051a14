// Styles and properties: what a window's styles and place make of its widget. Stands on input
// (focus) and painting.
#pragma once

#include <QWidget>

#include "user/WindowTable.h"

namespace standin::ui {

// The Qt window flags of a top-level window with these styles.
Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle);
// The widget takes the window's rectangle (after the paint pass when one is under way).
void ApplyGeometry(Window* w);

}  // namespace standin::ui
