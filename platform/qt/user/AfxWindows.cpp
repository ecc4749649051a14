// The framework's window classes: message maps, CWnd, dialogs, controls, menus and the
// application object.
#include <afxdialogex.h>
#include <afxwin.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/standin.h"
#include "user/UserInternal.h"

using namespace standin::user;

namespace {

// The tables are never destroyed: a program may end with exit() from any thread
// while windows still exist, and static destructors must not race the user-interface thread.
std::mutex g_mapLock;
std::map<HWND, CWnd*>& g_permanent = *new std::map<HWND, CWnd*>;
std::map<HWND, std::unique_ptr<CWnd>>& g_temporary = *new std::map<HWND, std::unique_ptr<CWnd>>;
std::map<HMENU, std::unique_ptr<CMenu>>& g_tempMenus = *new std::map<HMENU, std::unique_ptr<CMenu>>;
CWinApp* g_app = nullptr;
bool g_controlContainer = false;

BOOL PreTranslateThroughTree(MSG* msg) {
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    return CWnd::WalkPreTranslateTree(root, msg);
}

void AttachHook(HWND h, void* context) {
    auto* wnd = static_cast<CWnd*>(context);
    wnd->Attach(h);
    wnd->PreSubclassWindow();
    WNDPROC old =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    if (old != AfxWndProc) wnd->m_pfnSuper = old;
}

}  // namespace

// ---- Message maps ----

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CCmdTarget::DispatchMsg(UINT lookup, UINT message, UINT nCode, UINT nID, WPARAM wParam, LPARAM lParam,
                             LRESULT* pResult) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage != lookup) continue;
            if (lookup == WM_COMMAND && (e->nCode != nCode || nID < e->nID || nID > e->nLastID)) continue;
            LRESULT r = 0;
            if (e->pfn(this, message, wParam, lParam, &r)) {
                if (pResult) *pResult = r;
                return TRUE;
            }
        }
    }
    return FALSE;
}

// ---- CWnd ----

const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

namespace {
HWND InsertAfterOf(const CWnd* p) {
    if (p == &CWnd::wndTop || !p) return HWND_TOP;
    if (p == &CWnd::wndBottom) return HWND_BOTTOM;
    if (p == &CWnd::wndTopMost) return HWND_TOPMOST;
    if (p == &CWnd::wndNoTopMost) return HWND_NOTOPMOST;
    return p->m_hWnd;
}
}  // namespace

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
    ON_WM_CTLCOLOR()
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr), m_nFlags(0), m_nModalResult(0), m_pModalLoop(nullptr) {}

CWnd::~CWnd() {
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // A window that outlives its object would call into freed memory.
        HWND h = m_hWnd;
        ::SetWindowLongPtrW(h, GWLP_WNDPROC,
                            reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : ::DefWindowProcW));
        Detach();
        ::DestroyWindow(h);
    }
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
    std::lock_guard<std::mutex> g(g_mapLock);
    auto it = g_permanent.find(hWnd);
    return it == g_permanent.end() ? nullptr : it->second;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    std::vector<std::unique_ptr<CWnd>> stale;  // destroyed after the lock is released
    std::lock_guard<std::mutex> g(g_mapLock);
    for (auto it = g_temporary.begin(); it != g_temporary.end();) {
        if (it->first != hWnd && !::IsWindow(it->first)) {
            it->second->m_hWnd = nullptr;
            stale.push_back(std::move(it->second));
            it = g_temporary.erase(it);
        } else {
            ++it;
        }
    }
    auto& slot = g_temporary[hWnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew || m_hWnd) return FALSE;
    std::lock_guard<std::mutex> g(g_mapLock);
    g_permanent[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard<std::mutex> g(g_mapLock);
        auto it = g_permanent.find(h);
        if (it != g_permanent.end() && it->second == this) g_permanent.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!Attach(hWnd)) return FALSE;
    PreSubclassWindow();
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    if (old != AfxWndProc) m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND h = pParent ? ::GetDlgItem(pParent->m_hWnd, int(nID)) : nullptr;
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void*) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = LONG(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) return FALSE;
    SetCreateHook(AttachHook, this);
    HWND h = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx,
                               cs.cy, cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
    SetCreateHook(nullptr, nullptr);
    return h != nullptr;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

DWORD CWnd::GetStyle() const {
    return DWORD(::GetWindowLongW(m_hWnd, GWL_STYLE));
}
DWORD CWnd::GetExStyle() const {
    return DWORD(::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD s = GetStyle(), n = (s & ~dwRemove) | dwAdd;
    if (s == n) return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, LONG(n));
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD s = GetExStyle(), n = (s & ~dwRemove) | dwAdd;
    if (s == n) return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, LONG(n));
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}
BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
BOOL CWnd::IsZoomed() const {
    return ::IsZoomed(m_hWnd);
}
void CWnd::MoveWindow(int x, int y, int w, int h, BOOL r) {
    ::MoveWindow(m_hWnd, x, y, w, h, r);
}
void CWnd::MoveWindow(LPCRECT rc, BOOL r) {
    ::MoveWindow(m_hWnd, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, r);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, InsertAfterOf(after), x, y, cx, cy, flags);
}
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* p) const {
    return ::GetWindowPlacement(m_hWnd, p);
}
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* p) {
    return ::SetWindowPlacement(m_hWnd, p);
}
void CWnd::GetWindowRect(LPRECT rc) const {
    ::GetWindowRect(m_hWnd, rc);
}
void CWnd::GetClientRect(LPRECT rc) const {
    ::GetClientRect(m_hWnd, rc);
}
void CWnd::ClientToScreen(LPPOINT p) const {
    ::ClientToScreen(m_hWnd, p);
}
void CWnd::ClientToScreen(LPRECT rc) const {
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rc), 2);
}
void CWnd::ScreenToClient(LPPOINT p) const {
    ::ScreenToClient(m_hWnd, p);
}
void CWnd::ScreenToClient(LPRECT rc) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rc), 2);
}
void CWnd::MapWindowPoints(CWnd* to, LPPOINT p, UINT n) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, p, n);
}
void CWnd::MapWindowPoints(CWnd* to, LPRECT rc) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(rc), 2);
}

void CWnd::CenterWindow(CWnd* alternate) {
    RECT me, area;
    ::GetWindowRect(m_hWnd, &me);
    HWND around =
        alternate ? alternate->m_hWnd : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetParent(m_hWnd));
    if (around && (GetStyle() & WS_CHILD)) {
        ::GetClientRect(around, &area);
        ::MapWindowPoints(m_hWnd, around, reinterpret_cast<LPPOINT>(&me), 2);
    } else if (around && ::IsWindowVisible(around)) {
        ::GetWindowRect(around, &area);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    int w = me.right - me.left, h = me.bottom - me.top;
    ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - w) / 2,
                   area.top + (area.bottom - area.top - h) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* PASCAL CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}
CWnd* PASCAL CWnd::GetForegroundWindow() {
    return FromHandle(::GetForegroundWindow());
}
CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}
BOOL CWnd::BringWindowToTop() {
    return ::BringWindowToTop(m_hWnd);
}

void CWnd::SetWindowText(LPCTSTR s) {
    ::SetWindowTextW(m_hWnd, s);
}
int CWnd::GetWindowText(LPTSTR buf, int n) const {
    return ::GetWindowTextW(m_hWnd, buf, n);
}
void CWnd::GetWindowText(CString& s) const {
    int n = ::GetWindowTextLengthW(m_hWnd);
    LPWSTR buf = s.GetBuffer(n + 1);
    int got = ::GetWindowTextW(m_hWnd, buf, n + 1);
    s.ReleaseBuffer(got);
}
int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthW(m_hWnd);
}
HICON CWnd::SetIcon(HICON hIcon, BOOL big) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}
HICON CWnd::GetIcon(BOOL big) const {
    return reinterpret_cast<HICON>(SendMessage(WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
}
void CWnd::SetFont(CFont* f, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(f ? f->m_hObject : nullptr), redraw);
}
CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
int CWnd::SetDlgCtrlID(int nID) {
    return int(::SetWindowLongW(m_hWnd, GWL_ID, nID));
}
CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::GetOwner() const {
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}
CWnd* CWnd::GetTopLevelParent() const {
    return FromHandle(::GetAncestor(m_hWnd, GA_ROOT));
}
CWnd* CWnd::GetWindow(UINT cmd) const {
    return FromHandle(::GetWindow(m_hWnd, cmd));
}
void CWnd::SetDlgItemText(int id, LPCTSTR s) {
    ::SetDlgItemTextW(m_hWnd, id, s);
}
int CWnd::GetDlgItemText(int id, CString& s) const {
    HWND c = ::GetDlgItem(m_hWnd, id);
    s.Empty();
    if (!c) return 0;
    CWnd::FromHandle(c)->GetWindowText(s);
    return s.GetLength();
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT m, WPARAM w, LPARAM l) {
    return ::SendDlgItemMessageW(m_hWnd, id, m, w, l);
}

void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}
void CWnd::InvalidateRect(LPCRECT rc, BOOL bErase) {
    ::InvalidateRect(m_hWnd, rc, bErase);
}
void CWnd::ValidateRect(LPCRECT rc) {
    ::ValidateRect(m_hWnd, rc);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
BOOL CWnd::RedrawWindow(LPCRECT rc, void*, UINT flags) {
    return ::RedrawWindow(m_hWnd, rc, nullptr, flags);
}
CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}
int CWnd::ReleaseDC(CDC* pDC) {
    return pDC ? ::ReleaseDC(m_hWnd, pDC->Detach()) : 0;
}

LRESULT CWnd::SendMessage(UINT m, WPARAM w, LPARAM l) const {
    return ::SendMessageW(m_hWnd, m, w, l);
}
BOOL CWnd::PostMessage(UINT m, WPARAM w, LPARAM l) const {
    return ::PostMessageW(m_hWnd, m, w, l);
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void(CALLBACK* fn)(HWND, UINT, UINT_PTR, DWORD)) {
    return ::SetTimer(m_hWnd, id, elapse, fn);
}
BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}
int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    return ::MessageBoxW(m_hWnd, text, caption, type);
}
const MSG* PASCAL CWnd::GetCurrentMessage() {
    return CurrentMessage();
}

bool CWnd::ModalDone(void* p) {
    auto* w = static_cast<CWnd*>(p);
    if (!(w->m_nFlags & WF_CONTINUEMODAL)) return true;
    INT_PTR r = 0;
    if (!w->m_hWnd || !::IsWindow(w->m_hWnd)) return true;
    if (DialogEnded(w->m_hWnd, &r)) {
        w->m_nModalResult = int(r);
        w->m_nFlags &= ~WF_CONTINUEMODAL;
        return true;
    }
    return false;
}

void CWnd::ModalShowIdle(void* p) {
    auto* w = static_cast<CWnd*>(p);
    if (!(w->m_nFlags & WF_CONTINUEMODAL) || !w->m_hWnd) return;
    ::ShowWindow(w->m_hWnd, SW_SHOWNORMAL);
    ::UpdateWindow(w->m_hWnd);
}

int CWnd::RunModalLoop(DWORD dwFlags) {
    bool showIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    m_nFlags |= WF_CONTINUEMODAL | WF_MODALLOOP;
    bool ok = RunLoopUntil(ModalDone, this, showIdle ? ModalShowIdle : nullptr, this);
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
    if (!ok) m_nModalResult = -1;  // the quit message ended the loop; it stays pending for outer loops
    return m_nModalResult;
}

BOOL CWnd::ContinueModal() {
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

void CWnd::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        WakeLoops();
    }
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
    return r;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (pResult) *pResult = 0;
        return TRUE;
    }
    UINT lookup = message;
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) lookup = WM_CTLCOLOR;
    return DispatchMsg(lookup, message, 0, 0, wParam, lParam, pResult);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam), code = HIWORD(wParam);
    HWND ctl = reinterpret_cast<HWND>(lParam);
    if (ctl) {
        CWnd* child = FromHandlePermanent(ctl);
        LRESULT r = 0;
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    return DispatchMsg(WM_COMMAND, WM_COMMAND, code, id, wParam, lParam, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return DispatchMsg(WM_REFLECT_BASE + WM_CTLCOLOR, message, 0, 0, wParam, lParam, pResult);
    if (message == WM_COMMAND)
        return DispatchMsg(WM_REFLECT_BASE + WM_COMMAND, message, HIWORD(wParam), 0, wParam, lParam, pResult);
    return DispatchMsg(WM_REFLECT_BASE + message, message, 0, 0, wParam, lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

LRESULT CWnd::Default() {
    const MSG* m = CurrentMessage();
    if (!m) return 0;
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        CWnd* w = FromHandlePermanent(h);
        if (w && w->PreTranslateMessage(pMsg)) return TRUE;
        if (h == hWndStop || !(::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return FALSE;
}

int CWnd::OnCreate(LPCREATESTRUCT) {
    return int(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
    Detach();
    PostNcDestroy();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return BOOL(Default());
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseHover(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseLeave() {
    Default();
}
void CWnd::OnNcLButtonDown(UINT, CPoint) {
    Default();
}
LRESULT CWnd::OnNcHitTest(CPoint) {
    return Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return BOOL(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
    // Owner-drawn controls draw themselves: the item goes back to the control's object.
    const MSG* m = CurrentMessage();
    if (dis && m) {
        CWnd* child = FromHandlePermanent(dis->hwndItem);
        LRESULT r = 0;
        if (child && child->OnChildNotify(WM_DRAWITEM, m->wParam, m->lParam, &r)) return;
    }
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
    const MSG* m = CurrentMessage();
    if (pWnd && m) {
        CWnd* child = FromHandlePermanent(pWnd->m_hWnd);
        LRESULT r = 0;
        if (child && child->OnChildNotify(m->message, m->wParam, m->lParam, &r))
            return reinterpret_cast<HBRUSH>(r);
    }
    return reinterpret_cast<HBRUSH>(Default());
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* w = CWnd::FromHandlePermanent(hWnd);
    if (!w) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
    return w->WindowProc(nMsg, wParam, lParam);
}

// ---- Data exchange ----

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (!h) {
        standin::Gap("user",
                     "data exchange with control id " + std::to_string(nIDC) + " that the dialog lacks");
        Fail();
    }
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    return PrepareCtrl(nIDC);
}

void CDataExchange::Fail() {
    throw new CUserException;
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(h)) pDX->Fail();
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        CWnd::FromHandle(h)->GetWindowText(value);
    else
        ::SetWindowTextW(h, value);
}

// ---- Dialogs ----

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
    ON_COMMAND(IDOK, &CDialog::OnOKCommand)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancelCommand)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_pParentWnd(nullptr) {}
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}
CDialog::CDialog(LPCTSTR name, CWnd* pParentWnd)
    : m_lpszTemplateName(name), m_nIDHelp(0), m_pParentWnd(pParentWnd) {}
CDialog::~CDialog() {
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(CWnd* pParent) {
    const ResDialog* tpl = FindDialogTemplate(m_lpszTemplateName);
    if (!tpl) {
        standin::Gap("user", "dialog template missing from the resources");
        return FALSE;
    }
    SetCreateHook(AttachHook, this);
    HWND h = CreateDialogFromTemplate(tpl, pParent ? pParent->m_hWnd : nullptr, nullptr, 0);
    SetCreateHook(nullptr, nullptr);
    return h != nullptr;
}

INT_PTR CDialog::DoModal() {
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!parent) {
        CWnd* main = AfxGetMainWnd();
        if (main && main != this && main->m_hWnd) parent = main->m_hWnd;
    }
    if (parent) parent = ::GetAncestor(parent, GA_ROOT);
    bool reenable = parent && ::IsWindowEnabled(parent);
    if (reenable) ::EnableWindow(parent, FALSE);
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    if (CreateFromTemplate(CWnd::FromHandle(parent)) && (m_nFlags & WF_CONTINUEMODAL)) {
        RunModalLoop(MLF_SHOWONIDLE);
    } else if (m_hWnd && !(m_nFlags & WF_CONTINUEMODAL)) {
        INT_PTR r = 0;
        if (DialogEnded(m_hWnd, &r)) m_nModalResult = int(r);
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    if (reenable) ::EnableWindow(parent, TRUE);
    if (parent && ::IsWindowVisible(parent)) ::SetForegroundWindow(parent);
    DestroyWindow();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR name, CWnd* pParentWnd) {
    m_lpszTemplateName = name;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return CreateFromTemplate(m_pParentWnd);
}

void CDialog::EndDialog(int nResult) {
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
    if (!UpdateData(FALSE)) return FALSE;
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    RECT before;
    ::GetWindowRect(m_hWnd, &before);
    BOOL result = OnInitDialog();
    // The framework places a top-level dialog that its initialisation neither showed nor moved:
    // in the middle of its owner, or of the work area when it has none. Only modal use counts
    // (no owner, or one the modal loop has disabled), so a modeless window never jumps.
    if (::IsWindow(m_hWnd) && !(GetStyle() & (WS_CHILD | WS_VISIBLE))) {
        RECT after;
        ::GetWindowRect(m_hWnd, &after);
        HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
        if (after.left == before.left && after.top == before.top && (!owner || !::IsWindowEnabled(owner)))
            CenterWindow();
    }
    return result;
}
void CDialog::OnOKCommand() {
    OnOK();
}
void CDialog::OnCancelCommand() {
    OnCancel();
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) return ::IsDialogMessageW(m_hWnd, pMsg);
    return FALSE;
}

void CDialog::NextDlgCtrl() const {
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}
void CDialog::PrevDlgCtrl() const {
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}
void CDialog::GotoDlgCtrl(CWnd* c) {
    if (c) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c->m_hWnd), 1);
}
void CDialog::SetDefID(UINT nID) {
    ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0);
}
DWORD CDialog::GetDefID() const {
    return DWORD(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0));
}
void CDialog::MapDialogRect(LPRECT rc) const {
    ::MapDialogRect(m_hWnd, rc);
}

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDialogEx::CDialogEx() : m_brBackground(nullptr), m_crBackground(COLORREF(-1)) {}
CDialogEx::CDialogEx(UINT id, CWnd* parent)
    : CDialog(id, parent), m_brBackground(nullptr), m_crBackground(COLORREF(-1)) {}
CDialogEx::CDialogEx(LPCTSTR name, CWnd* parent)
    : CDialog(name, parent), m_brBackground(nullptr), m_crBackground(COLORREF(-1)) {}
CDialogEx::~CDialogEx() {
    if (m_brBackground) ::DeleteObject(m_brBackground);
}

void CDialogEx::SetBackgroundColor(COLORREF color, BOOL bRepaint) {
    if (m_brBackground) ::DeleteObject(m_brBackground);
    m_brBackground = nullptr;
    m_crBackground = color;
    if (color != COLORREF(-1)) m_brBackground = ::CreateSolidBrush(color);
    if (bRepaint && m_hWnd) Invalidate(TRUE);
}

BOOL CDialogEx::OnEraseBkgnd(CDC* pDC) {
    if (!m_brBackground) return CDialog::OnEraseBkgnd(pDC);
    RECT rc;
    GetClientRect(&rc);
    ::FillRect(pDC->m_hDC, &rc, m_brBackground);
    return TRUE;
}

HBRUSH CDialogEx::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (m_brBackground && nCtlColor == CTLCOLOR_DLG) return m_brBackground;
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ---- Controls ----

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(WC_BUTTONW, caption, style, rc, parent, id);
}
UINT CButton::GetState() const {
    return UINT(SendMessage(BM_GETSTATE));
}
void CButton::SetState(BOOL b) {
    SendMessage(BM_SETSTATE, b);
}
int CButton::GetCheck() const {
    return int(SendMessage(BM_GETCHECK));
}
void CButton::SetCheck(int n) {
    SendMessage(BM_SETCHECK, WPARAM(n));
}
UINT CButton::GetButtonStyle() const {
    return UINT(GetStyle() & 0xFFFF);
}
void CButton::SetButtonStyle(UINT s, BOOL redraw) {
    SendMessage(BM_SETSTYLE, s, redraw);
}
void CButton::DrawItem(LPDRAWITEMSTRUCT) {
    standin::Gap("user", "owner-drawn button without a DrawItem override");
}
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
}

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(WC_STATICW, text, style, rc, parent, id);
}
HICON CStatic::SetIcon(HICON h) {
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(h)));
}
HICON CStatic::GetIcon() const {
    return reinterpret_cast<HICON>(SendMessage(STM_GETICON));
}
HBITMAP CStatic::SetBitmap(HBITMAP h) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(h)));
}
HBITMAP CStatic::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
}

BOOL CEdit::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(WC_EDITW, L"", style, rc, parent, id);
}
void CEdit::SetSel(int s, int e, BOOL) {
    SendMessage(EM_SETSEL, WPARAM(s), LPARAM(e));
}
void CEdit::GetSel(int& s, int& e) const {
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    s = int(a);
    e = int(b);
}
void CEdit::ReplaceSel(LPCTSTR text, BOOL undo) {
    SendMessage(EM_REPLACESEL, undo, reinterpret_cast<LPARAM>(text));
}
BOOL CEdit::SetReadOnly(BOOL b) {
    return BOOL(SendMessage(EM_SETREADONLY, b));
}
void CEdit::LimitText(int n) {
    SendMessage(EM_LIMITTEXT, WPARAM(n));
}
void CEdit::SetPasswordChar(TCHAR ch) {
    SendMessage(EM_SETPASSWORDCHAR, WPARAM(ch));
}
int CEdit::GetLineCount() const {
    return int(SendMessage(EM_GETLINECOUNT));
}
int CEdit::GetFirstVisibleLine() const {
    return int(SendMessage(EM_GETFIRSTVISIBLELINE));
}
void CEdit::LineScroll(int lines, int chars) {
    SendMessage(EM_LINESCROLL, WPARAM(chars), LPARAM(lines));
}
BOOL CEdit::GetModify() const {
    return BOOL(SendMessage(EM_GETMODIFY));
}
void CEdit::SetModify(BOOL b) {
    SendMessage(EM_SETMODIFY, b);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(PROGRESS_CLASSW, L"", style, rc, parent, id);
}
void CProgressCtrl::SetRange(short lo, short hi) {
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lo, hi));
}
void CProgressCtrl::SetRange32(int lo, int hi) {
    SendMessage(PBM_SETRANGE32, WPARAM(lo), LPARAM(hi));
}
void CProgressCtrl::GetRange(int& lo, int& hi) const {
    PBRANGE r{};
    SendMessage(PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&r));
    lo = r.iLow;
    hi = r.iHigh;
}
int CProgressCtrl::GetPos() const {
    return int(SendMessage(PBM_GETPOS));
}
int CProgressCtrl::SetPos(int n) {
    return int(SendMessage(PBM_SETPOS, WPARAM(n)));
}
int CProgressCtrl::OffsetPos(int n) {
    return int(SendMessage(PBM_DELTAPOS, WPARAM(n)));
}
int CProgressCtrl::SetStep(int n) {
    return int(SendMessage(PBM_SETSTEP, WPARAM(n)));
}
int CProgressCtrl::StepIt() {
    return int(SendMessage(PBM_STEPIT));
}

// ---- Menus ----

CMenu::~CMenu() {
    if (m_hMenu) {
        // A menu object that is destroyed frees its menu, as the framework does.
        HMENU h = m_hMenu;
        m_hMenu = nullptr;
        ::DestroyMenu(h);
    }
}

CMenu* PASCAL CMenu::FromHandle(HMENU h) {
    if (!h) return nullptr;
    std::vector<std::unique_ptr<CMenu>> stale;
    std::lock_guard<std::mutex> g(g_mapLock);
    for (auto it = g_tempMenus.begin(); it != g_tempMenus.end();) {
        if (it->first != h && !::IsMenu(it->first)) {
            it->second->m_hMenu = nullptr;
            stale.push_back(std::move(it->second));
            it = g_tempMenus.erase(it);
        } else {
            ++it;
        }
    }
    auto& slot = g_tempMenus[h];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = h;
    }
    return slot.get();
}

BOOL CMenu::Attach(HMENU h) {
    if (m_hMenu || !h) return FALSE;
    m_hMenu = h;
    return TRUE;
}
HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}
BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}
BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}
BOOL CMenu::LoadMenu(UINT id) {
    return Attach(::LoadMenuW(nullptr, MAKEINTRESOURCEW(id)));
}
BOOL CMenu::LoadMenu(LPCTSTR name) {
    return Attach(::LoadMenuW(nullptr, name));
}
BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    return ::DestroyMenu(Detach());
}
CMenu* CMenu::GetSubMenu(int pos) const {
    return FromHandle(::GetSubMenu(m_hMenu, pos));
}
UINT CMenu::GetMenuItemCount() const {
    return UINT(::GetMenuItemCount(m_hMenu));
}
UINT CMenu::GetMenuItemID(int pos) const {
    return ::GetMenuItemID(m_hMenu, pos);
}
int CMenu::GetMenuString(UINT id, CString& s, UINT flags) const {
    int n = ::GetMenuStringW(m_hMenu, id, nullptr, 0, flags);
    LPWSTR buf = s.GetBuffer(n + 1);
    int got = ::GetMenuStringW(m_hMenu, id, buf, n + 1, flags);
    s.ReleaseBuffer(got);
    return got;
}
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
    return ::AppendMenuW(m_hMenu, flags, id, text);
}
BOOL CMenu::InsertMenu(UINT pos, UINT flags, UINT_PTR id, LPCTSTR text) {
    return ::InsertMenuW(m_hMenu, pos, flags, id, text);
}
BOOL CMenu::DeleteMenu(UINT pos, UINT flags) {
    return ::DeleteMenu(m_hMenu, pos, flags);
}
BOOL CMenu::RemoveMenu(UINT pos, UINT flags) {
    return ::RemoveMenu(m_hMenu, pos, flags);
}
UINT CMenu::EnableMenuItem(UINT id, UINT e) {
    return UINT(::EnableMenuItem(m_hMenu, id, e));
}
UINT CMenu::CheckMenuItem(UINT id, UINT c) {
    return ::CheckMenuItem(m_hMenu, id, c);
}
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rc) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, wnd ? wnd->m_hWnd : nullptr, rc);
}

// ---- Application ----

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_dwRestartManagerSupportFlags(0),
      m_hInstance(GetModuleHandleW(nullptr)),
      m_pszAppName(nullptr),
      m_pszExeName(nullptr),
      m_nExitCode(0) {
    if (lpszAppName) m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName.IsEmpty() ? nullptr : m_strAppName.GetString();
    g_app = this;
    SetPreTranslateHook(PreTranslateThroughTree);
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}
int CWinApp::ExitInstance() {
    return m_nExitCode;
}
int CWinApp::Run() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
    }
    m_nExitCode = int(msg.wParam);
    return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) const {
    return ::LoadIconW(m_hInstance, MAKEINTRESOURCEW(id));
}
HICON CWinApp::LoadIcon(LPCTSTR name) const {
    return ::LoadIconW(m_hInstance, name);
}
HICON CWinApp::LoadStandardIcon(LPCTSTR name) const {
    return ::LoadIconW(nullptr, name);
}
HCURSOR CWinApp::LoadCursor(UINT) const {
    standin::Gap("user", "cursors from resources");
    return nullptr;
}
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR name) const {
    return ::LoadCursorW(nullptr, name);
}

CWinApp* AFXAPI AfxGetApp() {
    return g_app;
}
CWnd* AFXAPI AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}
void AFXAPI AfxEnableControlContainer() {
    g_controlContainer = true;
}
BOOL AFXAPI AfxControlContainerEnabled() {
    return g_controlContainer;
}

int AFXAPI AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    CWnd* main = AfxGetMainWnd();
    LPCTSTR caption = g_app && g_app->m_pszAppName ? g_app->m_pszAppName : L"";
    return ::MessageBoxW(main ? main->m_hWnd : nullptr, text, caption, type);
}

void AFXAPI AfxPostQuitMessage(int code) {
    ::PostQuitMessage(code);
}

int AFXAPI AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app) {
        standin::Gap("user", "the program has no application object");
        return 1;
    }
    InitUserInterface();
    int code = app->InitInstance() ? app->Run() : app->ExitInstance();
    // The main window has ended: the process follows within 5 s at most.
    standin::EndProcessWithin(code, 4000);
    EndUserInterface();
    return code;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* p) {
    if (!p || p->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

void InitCommonControls(void) {}
