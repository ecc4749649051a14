// Device contexts and drawing objects over Qt images and paint events.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Ui.h"
#include "kernel/standin.h"

namespace standin::gdi {

namespace {

QString FaceFor(const std::wstring& face) {
    // The platform's dialog fonts are not installed; the CJK font draws both scripts.
    (void)face;
    return QStringLiteral("WenQuanYi Zen Hei");
}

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

// The tables are never destroyed: a program may end with exit() from any thread
// while windows still exist, and static destructors must not race the user-interface thread.
std::mutex g_lock;
std::unordered_map<uintptr_t, std::shared_ptr<Obj>>& g_objs =
    *new std::unordered_map<uintptr_t, std::shared_ptr<Obj>>;
std::unordered_map<uintptr_t, std::shared_ptr<Dc>>& g_dcs =
    *new std::unordered_map<uintptr_t, std::shared_ptr<Dc>>;
// Objects and contexts draw from ranges that never meet, however many are made.
uintptr_t g_nextObj = 0x1000000;
uintptr_t g_nextDc = uintptr_t(1) << 36;
// What the paint passes under way have covered with opaque pixels, per window (see PaintedArea).
std::unordered_map<HWND, QRegion>& g_covered = *new std::unordered_map<HWND, QRegion>;

// System-colour brushes are the values index + 1 (below 0x100); stock objects follow.
constexpr uintptr_t kStockBase = 0x200;
constexpr int kSysColours = 31;

COLORREF SysColourTable(int i) {
    static const COLORREF t[kSysColours] = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
        RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
        RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
        RGB(240, 240, 240)};
    return (i >= 0 && i < kSysColours) ? t[i] : 0;
}

std::shared_ptr<Obj> GetObj(HGDIOBJ h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_objs.find(reinterpret_cast<uintptr_t>(h));
    return it == g_objs.end() ? nullptr : it->second;
}

HGDIOBJ AddObj(std::shared_ptr<Obj> o, uintptr_t fixed = 0) {
    std::lock_guard<std::mutex> g(g_lock);
    uintptr_t v = fixed ? fixed : (g_nextObj += 4);
    g_objs[v] = std::move(o);
    return reinterpret_cast<HGDIOBJ>(v);
}

void MakeStock() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto brush = [](bool null, COLORREF c) {
            auto o = std::make_shared<Obj>();
            o->kind = ObjKind::Brush;
            o->stock = true;
            o->null = null;
            o->colour = c;
            return o;
        };
        auto pen = [](bool null, COLORREF c) {
            auto o = std::make_shared<Obj>();
            o->kind = ObjKind::Pen;
            o->stock = true;
            o->null = null;
            o->colour = c;
            return o;
        };
        AddObj(brush(false, RGB(255, 255, 255)), kStockBase + WHITE_BRUSH);
        AddObj(brush(false, RGB(192, 192, 192)), kStockBase + LTGRAY_BRUSH);
        AddObj(brush(false, RGB(128, 128, 128)), kStockBase + GRAY_BRUSH);
        AddObj(brush(false, RGB(64, 64, 64)), kStockBase + DKGRAY_BRUSH);
        AddObj(brush(false, RGB(0, 0, 0)), kStockBase + BLACK_BRUSH);
        AddObj(brush(true, 0), kStockBase + NULL_BRUSH);
        AddObj(pen(false, RGB(255, 255, 255)), kStockBase + WHITE_PEN);
        AddObj(pen(false, RGB(0, 0, 0)), kStockBase + BLACK_PEN);
        AddObj(pen(true, 0), kStockBase + NULL_PEN);
        auto font = std::make_shared<Obj>();
        font->kind = ObjKind::Font;
        font->stock = true;
        font->lf.lfHeight = -11;
        font->lf.lfWeight = FW_NORMAL;
        wcscpy(font->lf.lfFaceName, L"MS Shell Dlg");
        AddObj(font, kStockBase + DEFAULT_GUI_FONT);
        auto sys = std::make_shared<Obj>();
        sys->kind = ObjKind::Font;
        sys->stock = true;
        sys->lf = font->lf;
        AddObj(sys, kStockBase + SYSTEM_FONT);
        for (int i = 0; i < kSysColours; ++i) AddObj(brush(false, SysColourTable(i)), uintptr_t(i + 1));
        // The 1 x 1 monochrome bitmap every new memory context starts with.
        auto mono = std::make_shared<Obj>();
        mono->kind = ObjKind::Bitmap;
        mono->stock = true;
        mono->image = QImage(1, 1, QImage::Format_RGB32);
        mono->image.fill(Qt::black);
        mono->bitsPixel = 1;
        AddObj(mono, kStockBase + 0x40);
    });
}

HGDIOBJ StockBitmap() {
    return reinterpret_cast<HGDIOBJ>(kStockBase + 0x40);
}

std::shared_ptr<Dc> GetDcObj(HDC h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_dcs.find(reinterpret_cast<uintptr_t>(h));
    return it == g_dcs.end() ? nullptr : it->second;
}

HDC AddDc(std::shared_ptr<Dc> d) {
    MakeStock();
    d->s.brush = reinterpret_cast<HGDIOBJ>(kStockBase + WHITE_BRUSH);
    d->s.pen = reinterpret_cast<HGDIOBJ>(kStockBase + BLACK_PEN);
    d->s.font = reinterpret_cast<HGDIOBJ>(kStockBase + DEFAULT_GUI_FONT);
    std::lock_guard<std::mutex> g(g_lock);
    uintptr_t v = (g_nextDc += 4);
    g_dcs[v] = std::move(d);
    return reinterpret_cast<HDC>(v);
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

// Notes that an opaque drawing call on a paint context covered the rectangle (logical units):
// inside the program's own clip, whatever part of it the paint pass shows.
void NoteCovered(HDC hdc, QRect r) {
    auto d = GetDcObj(hdc);
    if (!d || d->kind != Dc::Paint) return;
    std::lock_guard<std::recursive_mutex> g(d->lock);
    if (d->paintClip.isEmpty()) return;  // a context that shows nothing covers nothing
    r = r.normalized().translated(int(d->s.origin.x), int(d->s.origin.y));
    if (!d->s.clip.isEmpty()) r &= d->s.clip;
    if (r.isEmpty()) return;
    std::lock_guard<std::mutex> cg(g_lock);
    g_covered[d->hwnd] += r;
}

QRect QR(const RECT& r) {
    return QRect(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
}

bool SolidOf(HGDIOBJ brush, QColor* out) {
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    if (v >= 1 && v <= uintptr_t(kSysColours)) {
        MakeStock();
        *out = Colour(SysColourTable(int(v) - 1));
        return true;
    }
    auto o = GetObj(brush);
    if (!o || o->kind != ObjKind::Brush || o->null) return false;
    *out = Colour(o->colour);
    return true;
}

}  // namespace

QColor Colour(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
bool BrushColour(HBRUSH brush, QColor* out) {
    return SolidOf(brush, out);
}

QFont FontOf(HFONT font) {
    MakeStock();
    auto o = GetObj(font ? font : reinterpret_cast<HGDIOBJ>(kStockBase + DEFAULT_GUI_FONT));
    LOGFONTW lf{};
    if (o && o->kind == ObjKind::Font)
        lf = o->lf;
    else
        lf.lfHeight = -11;
    QFont f(FaceFor(lf.lfFaceName));
    int px = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight > 0 ? lf.lfHeight * 3 / 4 + 1 : 11);
    // CJK glyphs need a pixel more than the platform's 8-point shell font to stay legible.
    f.setPixelSize(std::max(px + 1, 6));
    f.setBold(lf.lfWeight >= FW_BOLD);
    f.setItalic(lf.lfItalic);
    f.setUnderline(lf.lfUnderline);
    f.setStrikeOut(lf.lfStrikeOut);
    return f;
}

HFONT DefaultGuiFont() {
    MakeStock();
    return reinterpret_cast<HFONT>(kStockBase + DEFAULT_GUI_FONT);
}

HDC NewPaintDC(HWND hwnd, QPainter* painter, const QRect& clip) {
    auto d = std::make_shared<Dc>();
    d->kind = Dc::Paint;
    d->hwnd = hwnd;
    d->painter = painter;
    d->paintClip = clip;
    return AddDc(d);
}

QRegion TakePaintedArea(HWND hwnd) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_covered.find(hwnd);
    if (it == g_covered.end()) return QRegion();
    QRegion r = std::move(it->second);
    g_covered.erase(it);
    return r;
}

HDC NewScratchDC(int width, int height) {
    MakeStock();
    auto b = std::make_shared<Obj>();
    b->kind = ObjKind::Bitmap;
    b->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    b->image.fill(Qt::white);
    auto d = std::make_shared<Dc>();
    d->kind = Dc::Scratch;
    d->scratchBitmap = AddObj(b);
    return AddDc(d);
}

void ReleaseDC(HDC hdc) {
    auto d = GetDcObj(hdc);
    if (!d) return;
    HGDIOBJ scratch = d->scratchBitmap;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_dcs.erase(reinterpret_cast<uintptr_t>(hdc));
        if (scratch) g_objs.erase(reinterpret_cast<uintptr_t>(scratch));
    }
    if (d->s.bitmap)
        if (auto b = GetObj(d->s.bitmap)) b->selectedIn = nullptr;
}

HBITMAP NewBitmap(const QImage& img) {
    auto b = std::make_shared<Obj>();
    b->kind = ObjKind::Bitmap;
    b->image = img.convertToFormat(QImage::Format_RGB32);
    return AddObj(b);
}

void DrawIconAt(HDC hdc, int x, int y, HICON icon, int size) {
    QImage img = standin::ui::IconImage(icon, size);
    if (img.isNull()) return;
    WithPainter(hdc, [&](QPainter& p, Dc&) { p.drawImage(QPoint(x, y), img); });
}

bool PaintOn(HDC hdc, const std::function<void(QPainter&)>& fn) {
    return WithPainter(hdc, [&](QPainter& p, Dc&) { fn(p); });
}

}  // namespace standin::gdi

using namespace standin::gdi;

HDC CreateCompatibleDC(HDC) {
    auto d = std::make_shared<Dc>();
    d->kind = Dc::Memory;
    MakeStock();
    d->s.bitmap = StockBitmap();
    return AddDc(d);
}

BOOL DeleteDC(HDC hdc) {
    if (!GetDcObj(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    standin::gdi::ReleaseDC(hdc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    auto d = GetDcObj(hdc);
    if (!d || !h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(d->lock);
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v >= 1 && v <= uintptr_t(31)) {  // system-colour brush
        HGDIOBJ old = d->s.brush;
        d->s.brush = h;
        return old;
    }
    auto o = GetObj(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    switch (o->kind) {
        case ObjKind::Bitmap: {
            if (d->kind != Dc::Memory) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            if (o->selectedIn && o->selectedIn != hdc && !o->stock) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            HGDIOBJ old = d->s.bitmap;
            if (auto ob = GetObj(old)) ob->selectedIn = nullptr;
            o->selectedIn = hdc;
            d->s.bitmap = h;
            return old;
        }
        case ObjKind::Brush:
            std::swap(d->s.brush, h);
            return h;
        case ObjKind::Pen:
            std::swap(d->s.pen, h);
            return h;
        case ObjKind::Font:
            std::swap(d->s.font, h);
            return h;
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto d = GetDcObj(hdc);
    if (!d) return nullptr;
    switch (type) {
        case OBJ_BITMAP:
            return d->s.bitmap;
        case OBJ_BRUSH:
            return d->s.brush;
        case OBJ_PEN:
            return d->s.pen;
        case OBJ_FONT:
            return d->s.font;
        default:
            return nullptr;
    }
}

int SaveDC(HDC hdc) {
    auto d = GetDcObj(hdc);
    if (!d) return 0;
    std::lock_guard<std::recursive_mutex> g(d->lock);
    d->saved.push_back(d->s);
    return int(d->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
    auto d = GetDcObj(hdc);
    if (!d) return FALSE;
    std::lock_guard<std::recursive_mutex> g(d->lock);
    int n = int(d->saved.size());
    int target = level < 0 ? n + level + 1 : level;
    if (target < 1 || target > n) return FALSE;
    HGDIOBJ bmpBefore = d->s.bitmap;
    d->s = d->saved[size_t(target - 1)];
    d->saved.resize(size_t(target - 1));
    if (bmpBefore != d->s.bitmap) {
        if (auto b = GetObj(bmpBefore)) b->selectedIn = nullptr;
        if (auto b = GetObj(d->s.bitmap)) b->selectedIn = hdc;
    }
    return TRUE;
}

int GetDeviceCaps(HDC, int index) {
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;  // the programs' pixel sizes assume the platform's 96 DPI
        case HORZRES:
            return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES:
            return GetSystemMetrics(SM_CYSCREEN);
        case HORZSIZE:
            return GetSystemMetrics(SM_CXSCREEN) * 254 / 960;
        case VERTSIZE:
            return GetSystemMetrics(SM_CYSCREEN) * 254 / 960;
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return -1;
        case RASTERCAPS:
            return RC_BITBLT;
        default:
            standin::Gap("gdi", "GetDeviceCaps index " + std::to_string(index));
            return 0;
    }
}

#define DC_FIELD(get, set, field, type)                   \
    type set(HDC hdc, type v) {                           \
        auto d = GetDcObj(hdc);                           \
        if (!d) return type(0);                           \
        std::lock_guard<std::recursive_mutex> g(d->lock); \
        type old = d->s.field;                            \
        d->s.field = v;                                   \
        return old;                                       \
    }                                                     \
    type get(HDC hdc) {                                   \
        auto d = GetDcObj(hdc);                           \
        return d ? d->s.field : type(0);                  \
    }
DC_FIELD(GetTextColor, SetTextColor, text, COLORREF)
DC_FIELD(GetBkColor, SetBkColor, bk, COLORREF)
DC_FIELD(GetBkMode, SetBkMode, bkMode, int)

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    auto d = GetDcObj(hdc);
    if (!d) return FALSE;
    if (old) *old = d->s.origin;
    d->s.origin = POINT{x, y};
    return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT p) {
    auto d = GetDcObj(hdc);
    if (!d || !p) return FALSE;
    *p = d->s.origin;
    return TRUE;
}
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    auto d = GetDcObj(hdc);
    if (!d) return FALSE;
    if (old) *old = d->s.origin;
    d->s.origin.x += x;
    d->s.origin.y += y;
    return TRUE;
}
int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
    auto d = GetDcObj(hdc);
    if (!d) return ERROR_REGION;
    QRect c(l + int(d->s.origin.x), t + int(d->s.origin.y), r - l, b - t);
    d->s.clip = d->s.clip.isEmpty() ? c : d->s.clip.intersected(c);
    return d->s.clip.isEmpty() ? NULLREGION : SIMPLEREGION;
}
int GetClipBox(HDC hdc, LPRECT rc) {
    auto d = GetDcObj(hdc);
    if (!d || !rc) return ERROR_REGION;
    QRect c = d->s.clip;
    if (c.isEmpty()) {
        if (d->kind == Dc::Paint)
            c = d->paintClip;
        else if (auto b = GetObj(d->kind == Dc::Scratch ? d->scratchBitmap : d->s.bitmap))
            c = b->image.rect();
    }
    *rc = RECT{c.left(), c.top(), c.right() + 1, c.bottom() + 1};
    return SIMPLEREGION;
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy) {
    if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    QImage img(cx, cy, QImage::Format_RGB32);
    img.fill(Qt::black);
    return NewBitmap(img);
}

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bits, const VOID* data) {
    if (w <= 0 || h <= 0 || planes != 1 || (bits != 1 && bits != 32)) {
        standin::Gap("gdi", "CreateBitmap other than 1 or 32 bits per pixel");
        return nullptr;
    }
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    if (data && bits == 32)
        for (int y = 0; y < h; ++y)
            memcpy(img.scanLine(y), static_cast<const uchar*>(data) + size_t(y) * size_t(w) * 4,
                   size_t(w) * 4);
    HBITMAP b = NewBitmap(img);
    if (auto o = GetObj(b)) o->bitsPixel = int(bits);
    return b;
}

HBRUSH CreateSolidBrush(COLORREF c) {
    auto o = std::make_shared<Obj>();
    o->kind = ObjKind::Brush;
    o->colour = c;
    return AddObj(o);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    if (lb->lbStyle == BS_NULL) return GetStockObject(NULL_BRUSH);
    if (lb->lbStyle != BS_SOLID) {
        standin::Gap("gdi", "brushes other than solid and hollow");
        return nullptr;
    }
    return CreateSolidBrush(lb->lbColor);
}

HPEN CreatePen(int style, int width, COLORREF c) {
    auto o = std::make_shared<Obj>();
    o->kind = ObjKind::Pen;
    o->null = style == PS_NULL;
    o->penWidth = std::max(1, width);
    o->colour = c;
    return AddObj(o);
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) return nullptr;
    auto o = std::make_shared<Obj>();
    o->kind = ObjKind::Font;
    o->lf = *lf;
    return AddObj(o);
}

HFONT CreateFontW(int h, int w, int esc, int orient, int weight, DWORD italic, DWORD underline, DWORD strike,
                  DWORD charset, DWORD, DWORD, DWORD, DWORD pitch, LPCWSTR face) {
    LOGFONTW lf{};
    lf.lfHeight = h;
    lf.lfWidth = w;
    lf.lfEscapement = esc;
    lf.lfOrientation = orient;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strike);
    lf.lfCharSet = BYTE(charset);
    lf.lfPitchAndFamily = BYTE(pitch);
    if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

BOOL DeleteObject(HGDIOBJ h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v >= 1 && v <= 31) return TRUE;
    auto o = GetObj(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->stock) return TRUE;
    if (o->kind == ObjKind::Bitmap && o->selectedIn) return FALSE;  // still selected, as the platform refuses
    std::lock_guard<std::mutex> g(g_lock);
    g_objs.erase(v);
    return TRUE;
}

HGDIOBJ GetStockObject(int i) {
    MakeStock();
    switch (i) {
        case WHITE_BRUSH:
        case LTGRAY_BRUSH:
        case GRAY_BRUSH:
        case DKGRAY_BRUSH:
        case BLACK_BRUSH:
        case NULL_BRUSH:
        case WHITE_PEN:
        case BLACK_PEN:
        case NULL_PEN:
        case DEFAULT_GUI_FONT:
        case SYSTEM_FONT:
            return reinterpret_cast<HGDIOBJ>(kStockBase + uintptr_t(i));
        default:
            standin::Gap("gdi", "stock object " + std::to_string(i));
            return nullptr;
    }
}

HBRUSH GetSysColorBrush(int i) {
    if (i < 0 || i >= 31) return nullptr;
    return reinterpret_cast<HBRUSH>(uintptr_t(i + 1));
}

DWORD GetSysColor(int i) {
    return SysColourTable(i);
}

int GetObjectW(HANDLE h, int c, LPVOID pv) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v >= 1 && v <= 31) {
        if (!pv) return sizeof(LOGBRUSH);
        if (c < int(sizeof(LOGBRUSH))) return 0;
        *static_cast<LOGBRUSH*>(pv) = LOGBRUSH{BS_SOLID, SysColourTable(int(v) - 1), 0};
        return sizeof(LOGBRUSH);
    }
    auto o = GetObj(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->kind) {
        case ObjKind::Bitmap: {
            if (!pv) return sizeof(BITMAP);
            if (c < int(sizeof(BITMAP))) return 0;
            BITMAP bm{};
            bm.bmWidth = o->image.width();
            bm.bmHeight = o->image.height();
            bm.bmPlanes = 1;
            bm.bmBitsPixel = WORD(o->bitsPixel);
            bm.bmWidthBytes = ((bm.bmWidth * bm.bmBitsPixel + 15) / 16) * 2;
            *static_cast<BITMAP*>(pv) = bm;
            return sizeof(BITMAP);
        }
        case ObjKind::Brush:
            if (!pv) return sizeof(LOGBRUSH);
            if (c < int(sizeof(LOGBRUSH))) return 0;
            *static_cast<LOGBRUSH*>(pv) = LOGBRUSH{o->null ? UINT(BS_NULL) : UINT(BS_SOLID), o->colour, 0};
            return sizeof(LOGBRUSH);
        case ObjKind::Font:
            if (!pv) return sizeof(LOGFONTW);
            if (c < int(sizeof(LOGFONTW))) return 0;
            *static_cast<LOGFONTW*>(pv) = o->lf;
            return sizeof(LOGFONTW);
        case ObjKind::Pen:
            standin::Gap("gdi", "GetObject of a pen");
            return 0;
    }
    return 0;
}

DWORD GetObjectType(HGDIOBJ h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v >= 1 && v <= 31) return OBJ_BRUSH;
    if (auto o = GetObj(h)) {
        switch (o->kind) {
            case ObjKind::Bitmap:
                return OBJ_BITMAP;
            case ObjKind::Brush:
                return OBJ_BRUSH;
            case ObjKind::Pen:
                return OBJ_PEN;
            case ObjKind::Font:
                return OBJ_FONT;
        }
    }
    if (auto d = GetDcObj(reinterpret_cast<HDC>(h))) return d->kind == Dc::Memory ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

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

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    if (!icon) return FALSE;
    standin::gdi::DrawIconAt(hdc, x, y, icon, 32);
    return TRUE;
}
