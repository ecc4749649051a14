// The drawing calls of device contexts: block transfers, fills, frames, shapes, lines,
// pixels and text.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

#include "gdi/GdiObjects.h"
#include "kernel/standin.h"

using namespace standin::gdi;

namespace {
// The source pixels of a block transfer; false for a context whose pixels cannot be read.
bool SourcePixels(HDC src, const QRect& r, QImage* out) {
    auto d = GetDcObj(src);
    if (!d) return false;
    std::lock_guard<std::recursive_mutex> g(d->lock);
    if (d->kind == Dc::Paint) {
        standin::Gap("gdi", "reading pixels back from a window");
        return false;
    }
    auto b = GetObj(d->kind == Dc::Scratch ? d->scratchBitmap : d->s.bitmap);
    if (!b) return false;
    std::lock_guard<std::mutex> pg(b->pixels);
    *out = b->image.copy(r.translated(int(d->s.origin.x), int(d->s.origin.y)));
    return true;
}
// The part of a rectangle (in logical units) that drawing on the context can change: inside its
// clip, its paint area or its bitmap. Logical units again; empty when nothing shows.
QRect VisiblePart(HDC hdc, const QRect& r) {
    auto d = GetDcObj(hdc);
    if (!d) return QRect();
    std::lock_guard<std::recursive_mutex> g(d->lock);
    QRect bounds;
    if (d->kind == Dc::Paint) {
        bounds = d->paintClip;
    } else {
        auto b = GetObj(d->kind == Dc::Scratch ? d->scratchBitmap : d->s.bitmap);
        if (!b) return r;  // drawing fails later with the context's own error
        std::lock_guard<std::mutex> pg(b->pixels);
        bounds = b->image.rect();
    }
    if (!d->s.clip.isEmpty()) bounds &= d->s.clip;
    QPoint origin(int(d->s.origin.x), int(d->s.origin.y));
    return r.intersected(bounds.translated(-origin));
}
}  // namespace

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    if (rop == BLACKNESS || rop == WHITENESS) {
        if (!WithPainter(dst, [&](QPainter& p, Dc&) {
                p.fillRect(QRect(x, y, w, h), rop == BLACKNESS ? Qt::black : Qt::white);
            }))
            return FALSE;
        NoteCovered(dst, QRect(x, y, w, h));
        return TRUE;
    }
    if (rop != SRCCOPY) {
        standin::Gap("gdi", "raster operations other than SRCCOPY");
        return FALSE;
    }
    const QRect whole(x, y, w, h);
    if (w == sw && h == sh && w > 0 && h > 0) {
        // Unscaled: only the part that can show through the destination's clip is read, so a
        // paint of a small area does not copy the whole source bitmap.
        QRect visible = VisiblePart(dst, QRect(x, y, w, h));
        if (visible.isEmpty()) {
            if (!GetDcObj(dst) || !GetDcObj(src)) return FALSE;
            NoteCovered(dst, whole);
            return TRUE;
        }
        sx += visible.left() - x;
        sy += visible.top() - y;
        x = visible.left();
        y = visible.top();
        sw = w = visible.width();
        sh = h = visible.height();
    }
    QImage part;
    if (!SourcePixels(src, QRect(sx, sy, sw, sh), &part)) return FALSE;
    if (!WithPainter(dst, [&](QPainter& p, Dc&) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QRect(x, y, w, h), part);
        }))
        return FALSE;
    NoteCovered(dst, whole);
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    if (w <= 0 || h <= 0) return TRUE;
    return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    if (rop == BLACKNESS || rop == WHITENESS) {
        if (!WithPainter(hdc, [&](QPainter& p, Dc&) {
                p.fillRect(QRect(x, y, w, h), rop == BLACKNESS ? Qt::black : Qt::white);
            }))
            return FALSE;
        NoteCovered(hdc, QRect(x, y, w, h));
        return TRUE;
    }
    if (rop != PATCOPY) {
        standin::Gap("gdi", "PatBlt operations other than PATCOPY");
        return FALSE;
    }
    bool solid = false;
    if (!WithPainter(hdc, [&](QPainter& p, Dc& d) {
            QColor c;
            solid = SolidOf(d.s.brush, &c);
            if (solid) p.fillRect(QRect(x, y, w, h), c);
        }))
        return FALSE;
    if (solid) NoteCovered(hdc, QRect(x, y, w, h));
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH br) {
    if (!rc) return 0;
    QColor c;
    if (!SolidOf(br, &c)) return 1;  // a hollow brush paints nothing
    if (!WithPainter(hdc, [&](QPainter& p, Dc&) { p.fillRect(QR(*rc), c); })) return 0;
    NoteCovered(hdc, QR(*rc));
    return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH br) {
    if (!rc) return 0;
    QColor c;
    if (!SolidOf(br, &c)) return 1;
    return WithPainter(hdc,
                       [&](QPainter& p, Dc&) {
                           QRect r = QR(*rc);
                           p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
                           p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
                           p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
                           p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
                       })
               ? 1
               : 0;
}

namespace {
void ApplyPenBrush(QPainter& p, Dc& d) {
    QColor c;
    if (SolidOf(d.s.brush, &c))
        p.setBrush(c);
    else
        p.setBrush(Qt::NoBrush);
    auto pen = GetObj(d.s.pen);
    if (pen && !pen->null)
        p.setPen(QPen(Colour(pen->colour), pen->penWidth));
    else
        p.setPen(Qt::NoPen);
}
}  // namespace

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
    return WithPainter(hdc, [&](QPainter& p, Dc& d) {
        ApplyPenBrush(p, d);
        p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
    });
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
    return WithPainter(hdc, [&](QPainter& p, Dc& d) {
        ApplyPenBrush(p, d);
        p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    });
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    auto d = GetDcObj(hdc);
    if (!d) return FALSE;
    if (old) *old = d->s.pos;
    d->s.pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    bool ok = WithPainter(hdc, [&](QPainter& p, Dc& d) {
        ApplyPenBrush(p, d);
        p.drawLine(QPoint(int(d.s.pos.x), int(d.s.pos.y)), QPoint(x, y));
    });
    if (auto d = GetDcObj(hdc)) d->s.pos = POINT{x, y};
    return ok;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c) {
    bool ok = WithPainter(hdc, [&](QPainter& p, Dc&) { p.fillRect(QRect(x, y, 1, 1), Colour(c)); });
    return ok ? c : COLORREF(-1);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    QImage px;
    if (!SourcePixels(hdc, QRect(x, y, 1, 1), &px) || px.isNull()) return CLR_INVALID;
    QRgb c = px.pixel(0, 0);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

namespace {
QString TextOf(LPCWSTR s, int n) {
    if (!s) return QString();
    if (n < 0) return QString::fromWCharArray(s);
    return QString::fromWCharArray(s, n);
}
}  // namespace

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR s, int n) {
    QString t = TextOf(s, n);
    return WithPainter(hdc, [&](QPainter& p, Dc& d) {
        QFont f = FontOf(reinterpret_cast<HFONT>(d.s.font));
        p.setFont(f);
        QFontMetrics fm(f);
        QRect r(x, y, fm.horizontalAdvance(t), fm.height());
        if (d.s.bkMode == OPAQUE) p.fillRect(r, Colour(d.s.bk));
        p.setPen(Colour(d.s.text));
        p.drawText(QPoint(x, y + fm.ascent()), t);
    });
}

int DrawTextW(HDC hdc, LPCWSTR s, int n, LPRECT rc, UINT fmt) {
    if (!rc) return 0;
    QString t = TextOf(s, n);
    if (!(fmt & DT_NOPREFIX)) {
        // "&x" marks a mnemonic and is not drawn; "&&" is one ampersand.
        QString out;
        for (int i = 0; i < t.size(); ++i) {
            if (t[i] == '&' && i + 1 < t.size()) {
                ++i;
            }
            out += t[i];
        }
        t = out;
    }
    int height = 0;
    bool ok = WithPainter(hdc, [&](QPainter& p, Dc& d) {
        QFont f = FontOf(reinterpret_cast<HFONT>(d.s.font));
        p.setFont(f);
        int flags = 0;
        flags |= (fmt & DT_CENTER) ? Qt::AlignHCenter : (fmt & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
        if (fmt & DT_SINGLELINE)
            flags |= (fmt & DT_VCENTER)  ? Qt::AlignVCenter
                     : (fmt & DT_BOTTOM) ? Qt::AlignBottom
                                         : Qt::AlignTop;
        else
            flags |= Qt::AlignTop;
        if ((fmt & DT_WORDBREAK) && !(fmt & DT_SINGLELINE)) flags |= Qt::TextWordWrap;
        if (fmt & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
        QRect r = QR(*rc);
        QRect bound = p.boundingRect(r, flags, t);
        height = bound.height();
        if (fmt & DT_CALCRECT) {
            rc->right = rc->left + bound.width();
            rc->bottom = rc->top + bound.height();
            return;
        }
        if (d.s.bkMode == OPAQUE) p.fillRect(bound.intersected(r), Colour(d.s.bk));
        p.setPen(Colour(d.s.text));
        if (!(fmt & DT_NOCLIP)) p.setClipRect(r, Qt::IntersectClip);
        p.drawText(r, flags, t);
    });
    return ok ? std::max(1, height) : 0;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int n, LPSIZE sz) {
    auto d = GetDcObj(hdc);
    if (!d || !sz) return FALSE;
    QFontMetrics fm(FontOf(reinterpret_cast<HFONT>(d->s.font)));
    QString t = TextOf(s, n);
    sz->cx = fm.horizontalAdvance(t);
    sz->cy = fm.height();
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
    auto d = GetDcObj(hdc);
    if (!d || !tm) return FALSE;
    QFontMetrics fm(FontOf(reinterpret_cast<HFONT>(d->s.font)));
    *tm = TEXTMETRICW{};
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmExternalLeading = fm.leading();
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = FW_NORMAL;
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
    if (!rc) return FALSE;
    return WithPainter(hdc, [&](QPainter& p, Dc&) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        QRect r = QR(*rc);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    });
}

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT) {
    if (!rc) return FALSE;
    bool sunken = edge & (BDR_SUNKENOUTER | BDR_SUNKENINNER);
    return WithPainter(hdc, [&](QPainter& p, Dc&) {
        QRect r = QR(*rc);
        QColor a = Colour(SysColourTable(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
        QColor b = Colour(SysColourTable(sunken ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW));
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), a);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), a);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), b);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), b);
    });
}

BOOL GdiFlush(void) {
    return TRUE;
}
