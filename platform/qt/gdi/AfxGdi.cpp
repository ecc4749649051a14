// The framework's drawing classes over the GDI calls.
#include <afxwin.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/standin.h"

namespace {
// The tables are never destroyed: a program may end with exit() from any thread
// while windows still exist, and static destructors must not race the user-interface thread.
std::mutex g_lock;
std::map<HDC, CDC*>& g_permanentDcs = *new std::map<HDC, CDC*>;
std::map<HDC, std::unique_ptr<CDC>>& g_tempDcs = *new std::map<HDC, std::unique_ptr<CDC>>;
std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>& g_tempObjects =
    *new std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>;

template <class T>
T* TempObject(HGDIOBJ h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    auto& slot = g_tempObjects[h];
    if (!slot) {
        slot = std::make_unique<T>();
        slot->m_hObject = h;
    }
    return static_cast<T*>(slot.get());
}
}  // namespace

void CRect::NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

// ---- CGdiObject ----

CGdiObject::~CGdiObject() {
    // Temporary wrappers never own their object.
    bool temporary = false;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_tempObjects.find(m_hObject);
        temporary = it != g_tempObjects.end() && it->second.get() == this;
    }
    if (!temporary) DeleteObject();
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ h) {
    return TempObject<CGdiObject>(h);
}
BOOL CGdiObject::Attach(HGDIOBJ h) {
    if (m_hObject || !h) return FALSE;
    m_hObject = h;
    return TRUE;
}
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}
BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    return ::DeleteObject(Detach());
}
BOOL CGdiObject::CreateStockObject(int i) {
    return Attach(::GetStockObject(i));
}
int CGdiObject::GetObject(int n, LPVOID p) const {
    return ::GetObjectW(m_hObject, n, p);
}

CBitmap* PASCAL CBitmap::FromHandle(HBITMAP h) {
    return TempObject<CBitmap>(h);
}
BOOL CBitmap::LoadBitmap(UINT id) {
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
}
BOOL CBitmap::LoadBitmap(LPCTSTR name) {
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), name));
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int w, int h) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, w, h));
}
BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bits, const void* data) {
    return Attach(::CreateBitmap(w, h, planes, bits, data));
}
int CBitmap::GetBitmap(BITMAP* bm) {
    return ::GetObjectW(m_hObject, sizeof(BITMAP), bm);
}
CSize CBitmap::GetBitmapDimension() const {
    return CSize(0, 0);
}

CBrush::CBrush(COLORREF c) {
    Attach(::CreateSolidBrush(c));
}
CBrush* PASCAL CBrush::FromHandle(HBRUSH h) {
    return TempObject<CBrush>(h);
}
BOOL CBrush::CreateSolidBrush(COLORREF c) {
    return Attach(::CreateSolidBrush(c));
}
BOOL CBrush::CreateSysColorBrush(int i) {
    return Attach(::GetSysColorBrush(i));
}

CPen::CPen(int style, int width, COLORREF c) {
    Attach(::CreatePen(style, width, c));
}
BOOL CPen::CreatePen(int style, int width, COLORREF c) {
    return Attach(::CreatePen(style, width, c));
}

CFont* PASCAL CFont::FromHandle(HFONT h) {
    return TempObject<CFont>(h);
}
BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    return Attach(::CreateFontIndirectW(lf));
}
BOOL CFont::CreatePointFont(int tenths, LPCTSTR face, CDC*) {
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(tenths, 96, 720);
    lf.lfWeight = FW_NORMAL;
    if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}
BOOL CFont::CreateFont(int h, int w, int esc, int orient, int weight, BYTE italic, BYTE underline,
                       BYTE strike, BYTE charset, BYTE outp, BYTE clip, BYTE quality, BYTE pitch,
                       LPCTSTR face) {
    return Attach(::CreateFontW(h, w, esc, orient, weight, italic, underline, strike, charset, outp, clip,
                                quality, pitch, face));
}
int CFont::GetLogFont(LOGFONT* lf) {
    return ::GetObjectW(m_hObject, sizeof(LOGFONT), lf);
}

// ---- CDC ----

CDC::CDC() : m_hDC(nullptr), m_hAttribDC(nullptr) {}
CDC::~CDC() {
    bool permanent = false;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_permanentDcs.find(m_hDC);
        permanent = it != g_permanentDcs.end() && it->second == this;
    }
    if (permanent) DeleteDC();
}

CDC* PASCAL CDC::FromHandle(HDC h) {
    if (!h) return nullptr;
    std::vector<std::unique_ptr<CDC>> stale;  // destroyed after the lock is released
    std::lock_guard<std::mutex> g(g_lock);
    if (auto it = g_permanentDcs.find(h); it != g_permanentDcs.end()) return it->second;
    // Wrappers of contexts that are gone are dropped as new ones are made.
    for (auto it = g_tempDcs.begin(); it != g_tempDcs.end();) {
        if (it->first != h && ::GetObjectType(it->first) == 0) {
            it->second->m_hDC = it->second->m_hAttribDC = nullptr;
            stale.push_back(std::move(it->second));
            it = g_tempDcs.erase(it);
        } else {
            ++it;
        }
    }
    auto& slot = g_tempDcs[h];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->m_hDC = slot->m_hAttribDC = h;
    }
    return slot.get();
}

BOOL CDC::Attach(HDC h) {
    if (m_hDC || !h) return FALSE;
    m_hDC = m_hAttribDC = h;
    std::lock_guard<std::mutex> g(g_lock);
    g_permanentDcs[h] = this;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_permanentDcs.find(h);
        if (it != g_permanentDcs.end() && it->second == this) g_permanentDcs.erase(it);
    }
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr));
}
BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

CGdiObject* CDC::SelectStockObject(int i) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(i)));
}
CBitmap* CDC::SelectObject(CBitmap* p) {
    return CBitmap::FromHandle(::SelectObject(m_hDC, p ? p->m_hObject : nullptr));
}
CBrush* CDC::SelectObject(CBrush* p) {
    return CBrush::FromHandle(::SelectObject(m_hDC, p ? p->m_hObject : nullptr));
}
CPen* CDC::SelectObject(CPen* p) {
    return static_cast<CPen*>(CGdiObject::FromHandle(::SelectObject(m_hDC, p ? p->m_hObject : nullptr)));
}
CFont* CDC::SelectObject(CFont* p) {
    return CFont::FromHandle(::SelectObject(m_hDC, p ? p->m_hObject : nullptr));
}
HGDIOBJ CDC::SelectObject(HGDIOBJ h) {
    return ::SelectObject(m_hDC, h);
}
int CDC::SaveDC() {
    return ::SaveDC(m_hDC);
}
BOOL CDC::RestoreDC(int n) {
    return ::RestoreDC(m_hDC, n);
}
int CDC::GetDeviceCaps(int i) const {
    return ::GetDeviceCaps(m_hDC, i);
}
int CDC::SetBkMode(int m) {
    return ::SetBkMode(m_hDC, m);
}
int CDC::GetBkMode() const {
    return ::GetBkMode(m_hDC);
}
COLORREF CDC::SetBkColor(COLORREF c) {
    return ::SetBkColor(m_hDC, c);
}
COLORREF CDC::GetBkColor() const {
    return ::GetBkColor(m_hDC);
}
COLORREF CDC::SetTextColor(COLORREF c) {
    return ::SetTextColor(m_hDC, c);
}
COLORREF CDC::GetTextColor() const {
    return ::GetTextColor(m_hDC);
}
CPoint CDC::SetViewportOrg(int x, int y) {
    POINT p{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &p);
    return CPoint(p);
}
CPoint CDC::GetViewportOrg() const {
    POINT p{0, 0};
    ::GetViewportOrgEx(m_hDC, &p);
    return CPoint(p);
}
int CDC::IntersectClipRect(int a, int b, int c, int d) {
    return ::IntersectClipRect(m_hDC, a, b, c, d);
}
int CDC::GetClipBox(LPRECT rc) const {
    return ::GetClipBox(m_hDC, rc);
}
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
}
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
}
void CDC::FillRect(LPCRECT rc, CBrush* br) {
    ::FillRect(m_hDC, rc, br ? (HBRUSH)br->m_hObject : nullptr);
}
void CDC::FillSolidRect(LPCRECT rc, COLORREF c) {
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(m_hDC, rc, b);
    ::DeleteObject(b);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, c);
}
void CDC::FrameRect(LPCRECT rc, CBrush* br) {
    ::FrameRect(m_hDC, rc, br ? (HBRUSH)br->m_hObject : nullptr);
}
BOOL CDC::Rectangle(int a, int b, int c, int d) {
    return ::Rectangle(m_hDC, a, b, c, d);
}
BOOL CDC::Rectangle(LPCRECT rc) {
    return ::Rectangle(m_hDC, rc->left, rc->top, rc->right, rc->bottom);
}
BOOL CDC::Ellipse(int a, int b, int c, int d) {
    return ::Ellipse(m_hDC, a, b, c, d);
}
CPoint CDC::MoveTo(int x, int y) {
    POINT p{0, 0};
    ::MoveToEx(m_hDC, x, y, &p);
    return CPoint(p);
}
BOOL CDC::LineTo(int x, int y) {
    return ::LineTo(m_hDC, x, y);
}
COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    return ::SetPixel(m_hDC, x, y, c);
}
COLORREF CDC::GetPixel(int x, int y) const {
    return ::GetPixel(m_hDC, x, y);
}
BOOL CDC::TextOut(int x, int y, LPCTSTR s, int n) {
    return ::TextOutW(m_hDC, x, y, s, n);
}
BOOL CDC::TextOut(int x, int y, const CString& s) {
    return ::TextOutW(m_hDC, x, y, s, s.GetLength());
}
int CDC::DrawText(LPCTSTR s, int n, LPRECT rc, UINT f) {
    return ::DrawTextW(m_hDC, s, n, rc, f);
}
int CDC::DrawText(const CString& s, LPRECT rc, UINT f) {
    return ::DrawTextW(m_hDC, s, s.GetLength(), rc, f);
}
CSize CDC::GetTextExtent(LPCTSTR s, int n) const {
    SIZE sz{0, 0};
    ::GetTextExtentPoint32W(m_hDC, s, n, &sz);
    return CSize(sz);
}
CSize CDC::GetTextExtent(const CString& s) const {
    return GetTextExtent(s, s.GetLength());
}
BOOL CDC::DrawIcon(int x, int y, HICON h) {
    return ::DrawIcon(m_hDC, x, y, h);
}
BOOL CDC::DrawIcon(POINT p, HICON h) {
    return ::DrawIcon(m_hDC, p.x, p.y, h);
}
void CDC::DrawFocusRect(LPCRECT rc) {
    ::DrawFocusRect(m_hDC, rc);
}
void CDC::Draw3dRect(LPCRECT rc, COLORREF tl, COLORREF br) {
    int w = rc->right - rc->left, h = rc->bottom - rc->top;
    FillSolidRect(rc->left, rc->top, w - 1, 1, tl);
    FillSolidRect(rc->left, rc->top, 1, h - 1, tl);
    FillSolidRect(rc->right - 1, rc->top, 1, h, br);
    FillSolidRect(rc->left, rc->bottom - 1, w, 1, br);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_ps{}, m_hWnd(pWnd->m_hWnd) {
    HDC h = ::BeginPaint(m_hWnd, &m_ps);
    if (h) Attach(h);
}
CPaintDC::~CPaintDC() {
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
    if (HDC h = ::GetDC(m_hWnd)) Attach(h);
}
CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
    if (HDC h = ::GetWindowDC(m_hWnd)) Attach(h);
}
CWindowDC::~CWindowDC() {
    ::ReleaseDC(m_hWnd, Detach());
}
