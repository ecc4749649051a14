// Drawing objects and device contexts over Qt images and paint events: their tables, the
// stock objects and system colours, and the context's state calls. The drawing calls
// themselves are in Drawing.cpp.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "gdi/GdiObjects.h"
#include "kernel/standin.h"

namespace standin::gdi {

namespace {

QString FaceFor(const std::wstring& face) {
    // The platform's dialog fonts are not installed; the CJK font draws both scripts.
    (void)face;
    return QStringLiteral("WenQuanYi Zen Hei");
}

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
}  // namespace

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

namespace {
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

}  // namespace

std::shared_ptr<Dc> GetDcObj(HDC h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_dcs.find(reinterpret_cast<uintptr_t>(h));
    return it == g_dcs.end() ? nullptr : it->second;
}

namespace {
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

}  // namespace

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
