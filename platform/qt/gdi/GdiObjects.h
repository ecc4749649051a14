// The drawing area's own objects, shared by its files: drawing objects and device contexts
// behind their handles, and the painter a drawing call runs with. Internal to qt/gdi.
#pragma once

#include <windows.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <mutex>
#include <vector>

#include "gdi/Gdi.h"

namespace standin::gdi {

enum class ObjKind { Bitmap, Brush, Pen, Font };

struct Obj {
    ObjKind kind;
    bool stock = false;
    // Bitmap: the pixels; a bitmap is selected into at most one context.
    QImage image;
    int bitsPixel = 32;
    HDC selectedIn = nullptr;
    std::mutex pixels;
    // Kept open on the image from the first drawing call to the bitmap's end: beginning a painter
    // costs more than drawing a small frame does. Declared after the image, so it ends first.
    std::unique_ptr<QPainter> painter;
    // Brush and pen.
    bool null = false;
    COLORREF colour = 0;
    int penWidth = 1;
    // Font.
    LOGFONTW lf{};
};

struct DcState {
    HGDIOBJ bitmap = nullptr, brush = nullptr, pen = nullptr, font = nullptr;
    COLORREF text = 0, bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    POINT origin{0, 0};
    QRect clip;  // empty: none beyond the surface
    POINT pos{0, 0};
};

struct Dc {
    enum Kind { Memory, Paint, Scratch } kind = Memory;
    HWND hwnd = nullptr;
    QPainter* painter = nullptr;  // Paint
    QRect paintClip;
    HGDIOBJ scratchBitmap = nullptr;  // Scratch
    DcState s;
    std::vector<DcState> saved;
    std::recursive_mutex lock;
};

COLORREF SysColourTable(int i);
std::shared_ptr<Obj> GetObj(HGDIOBJ h);
std::shared_ptr<Dc> GetDcObj(HDC h);
// Notes that an opaque drawing call on a paint context covered the rectangle (logical units):
// inside the program's own clip, whatever part of it the paint pass shows.
void NoteCovered(HDC hdc, QRect r);
bool SolidOf(HGDIOBJ brush, QColor* out);

inline QRect QR(const RECT& r) {
    return QRect(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
}

// Runs fn with a painter on the context's surface, origin and clip applied.
template <class F>
bool WithPainter(HDC hdc, F fn) {
    auto d = GetDcObj(hdc);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard<std::recursive_mutex> g(d->lock);
    if (d->kind == Dc::Paint) {
        if (!d->painter || !d->painter->isActive()) return false;
        QPainter& p = *d->painter;
        p.save();
        p.setClipRect(d->paintClip);
        if (!d->s.clip.isEmpty()) p.setClipRect(d->s.clip, Qt::IntersectClip);
        p.translate(d->s.origin.x, d->s.origin.y);
        fn(p, *d);
        p.restore();
        return true;
    }
    auto bmp = GetObj(d->kind == Dc::Scratch ? d->scratchBitmap : d->s.bitmap);
    if (!bmp) return false;
    std::lock_guard<std::mutex> pg(bmp->pixels);
    if (!bmp->painter) bmp->painter = std::make_unique<QPainter>(&bmp->image);
    QPainter& p = *bmp->painter;
    if (!p.isActive()) return false;
    // Every call starts from the painter's first state, as with a new painter.
    p.save();
    if (!d->s.clip.isEmpty()) p.setClipRect(d->s.clip);
    p.translate(d->s.origin.x, d->s.origin.y);
    fn(p, *d);
    p.restore();
    return true;
}

}  // namespace standin::gdi
