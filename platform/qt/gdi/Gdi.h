// What the drawing area offers the other Qt areas: device contexts over a window's paint event
// or a scratch image, bitmaps from images, colours, brushes and fonts in Qt's terms. It stands
// on nothing of the window layer.
#pragma once

#include <windows.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>

#include <functional>

class QPainter;

namespace standin::gdi {
// A device context drawing with the given painter (a window's paint event).
HDC NewPaintDC(HWND hwnd, QPainter* painter, const QRect& clip);
// The area of the window that its paint contexts have covered with opaque pixels (block
// transfers, solid fills) since the last call, in client coordinates, whatever part of it the
// paint pass showed; the record is cleared.
QRegion TakePaintedArea(HWND hwnd);
// A context over a scratch image of the given size (window contexts outside painting).
HDC NewScratchDC(int width, int height);
void ReleaseDC(HDC hdc);
HBITMAP NewBitmap(const QImage& img);
QColor Colour(COLORREF c);
// The solid colour of a brush, false for null or hollow brushes.
bool BrushColour(HBRUSH brush, QColor* out);
QFont FontOf(HFONT font);
HFONT DefaultGuiFont();
// Runs fn with a painter on the context's surface (its origin and clip applied), on any thread
// for a memory context; false for an invalid context or one with nothing to draw on.
bool PaintOn(HDC hdc, const std::function<void(QPainter&)>& fn);
}  // namespace standin::gdi
