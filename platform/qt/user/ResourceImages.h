// Icon images and cursor shapes behind their handles (ResourceImages.cpp), for the areas that
// show them: window icons, the notification area. Stands on the window table and drawing.
#pragma once

#include <windows.h>

#include <QImage>

namespace standin::ui {
HICON IconFromImage(const QImage& big, const QImage& small);
QImage IconImage(HICON icon, int size);
int CursorShape(HCURSOR h);  // Qt::CursorShape
}  // namespace standin::ui
