#include "ControlsDlg.h"

#include <algorithm>

#include "res/resource.h"

void EventLog::Add(const std::string& e) {
    std::lock_guard<std::mutex> g(m_lock);
    m_events.push_back(e);
}
std::vector<std::string> EventLog::Events() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_events;
}
bool EventLog::Has(const std::string& e) {
    std::lock_guard<std::mutex> g(m_lock);
    return std::find(m_events.begin(), m_events.end(), e) != m_events.end();
}
void EventLog::Clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_events.clear();
}
EventLog& Log() {
    static EventLog log;
    return log;
}

// ---- CSkinButton ----

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEHOVER()
    ON_WM_MOUSELEAVE()
    ON_WM_SETCURSOR()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CSkinButton::PreSubclassWindow() {
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    CDC* dc = CDC::FromHandle(dis->hDC);
    int saved = dc->SaveDC();
    CBitmap bmp;
    if (bmp.LoadBitmap((dis->itemState & ODS_DISABLED) ? m_nDisabled : m_nNormal)) {
        BITMAP bm;
        bmp.GetBitmap(&bm);
        SetWindowPos(nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
        CDC mem;
        mem.CreateCompatibleDC(dc);
        CBitmap* old = mem.SelectObject(&bmp);
        dc->BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
        Log().Add((dis->itemState & ODS_DISABLED) ? "draw disabled" : "draw normal");
        if (dis->itemState & ODS_SELECTED) Log().Add("draw selected");
        if (dis->itemState & ODS_FOCUS) Log().Add("draw focus");
    }
    dc->RestoreDC(saved);
}

void CSkinButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_bTracking) {
        TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 1};
        m_bTracking = _TrackMouseEvent(&t) != FALSE;
    }
    CButton::OnMouseMove(nFlags, point);
}

void CSkinButton::OnMouseHover(UINT nFlags, CPoint point) {
    Log().Add("hover");
    CButton::OnMouseHover(nFlags, point);
}

void CSkinButton::OnMouseLeave() {
    m_bTracking = false;
    Log().Add("leave");
    CButton::OnMouseLeave();
}

BOOL CSkinButton::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}

BOOL CSkinButton::OnEraseBkgnd(CDC*) {
    return TRUE;
}

// ---- CClearLabel ----

BEGIN_MESSAGE_MAP(CClearLabel, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_MESSAGE(WM_SETTEXT, &CClearLabel::OnSetText)
END_MESSAGE_MAP()

HBRUSH CClearLabel::CtlColor(CDC* pDC, UINT) {
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_crText);
    return (HBRUSH)::GetStockObject(NULL_BRUSH);
}

LRESULT CClearLabel::OnSetText(WPARAM, LPARAM) {
    LRESULT r = Default();
    CRect rc;
    GetWindowRect(&rc);
    GetParent()->ScreenToClient(&rc);
    GetParent()->InvalidateRect(&rc, TRUE);
    GetParent()->UpdateWindow();
    return r;
}

// ---- CControlsDlg ----

BEGIN_MESSAGE_MAP(CControlsDlg, CDialogEx)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SYSCOMMAND()
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_SKIN, &CControlsDlg::OnSkinClicked)
    ON_BN_CLICKED(IDC_PUSH, &CControlsDlg::OnPushClicked)
    ON_COMMAND(ID_TRAY_SHOW, &CControlsDlg::OnTrayShow)
    ON_COMMAND(ID_TRAY_CLOSE, &CControlsDlg::OnTrayClose)
    ON_MESSAGE(WM_TEST_SEND, &CControlsDlg::OnTestSend)
    ON_MESSAGE(WM_TEST_POSTED, &CControlsDlg::OnTestPosted)
    ON_MESSAGE(WM_TEST_QUIT, &CControlsDlg::OnTestQuit)
    ON_MESSAGE(WM_TEST_NESTED, &CControlsDlg::OnTestNested)
    ON_MESSAGE(WM_TEST_TRAY, &CControlsDlg::OnTray)
    ON_MESSAGE(WM_TEST_MSGBOX, &CControlsDlg::OnTestMessageBox)
END_MESSAGE_MAP()

CControlsDlg::CControlsDlg() : CDialogEx(IDD_CONTROLS), m_btnSkin(IDB_SKIN, IDB_SKIN_DISABLED) {
    m_hIcon = AfxGetApp()->LoadIcon(IDI_APP);
}

CControlsDlg::~CControlsDlg() = default;

void CControlsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SKIN, m_btnSkin);
    DDX_Control(pDX, IDC_LABEL, m_stLabel);
    DDX_Control(pDX, IDC_NOTES, m_editNotes);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

BOOL CControlsDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    m_dwUiThread = GetCurrentThreadId();
    CMenu* sys = GetSystemMenu(FALSE);
    if (sys) {
        WCHAR about[64];
        if (LoadString(AfxGetResourceHandle(), IDS_ABOUT, about, 64) > 0) {
            sys->AppendMenu(MF_SEPARATOR);
            sys->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    MoveWindow(100, 100, 400, 300);
    m_stLabel.SetTextColor(RGB(0, 0, 0));
    m_progress.SetRange(0, 100);
    m_progress.SetPos(40);
    CString notes;
    for (int i = 1; i <= 30; ++i) notes.AppendFormat(L"第 %d 行 line %d\r\n", i, i);
    m_editNotes.SetWindowText(notes);
    Log().Add("init");
    return TRUE;
}

void CControlsDlg::OnPaint() {
    CPaintDC dc(this);
    CBitmap bg;
    if (!bg.LoadBitmap(IDB_BACKGROUND)) return;
    BITMAP bm;
    bg.GetBitmap(&bm);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&bg);
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

void CControlsDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    Log().Add("background press");
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CDialogEx::OnLButtonDown(nFlags, point);
}

void CControlsDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        Log().Add("about");
        return;
    }
    CDialogEx::OnSysCommand(nID, lParam);
}

void CControlsDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == 7) m_ticks.push_back(GetTickCount());
    CDialogEx::OnTimer(nIDEvent);
}

void CControlsDlg::OnSkinClicked() {
    Log().Add("skin clicked");
}
void CControlsDlg::OnPushClicked() {
    Log().Add("push clicked");
}
void CControlsDlg::OnTrayShow() {
    Log().Add("tray show");
}
void CControlsDlg::OnTrayClose() {
    Log().Add("tray close");
}

LRESULT CControlsDlg::OnTestSend(WPARAM wParam, LPARAM) {
    // Long enough that a caller that did not wait would be seen returning early.
    Sleep(150);
    Log().Add(GetCurrentThreadId() == m_dwUiThread ? "send on ui thread" : "send on other thread");
    return LRESULT(wParam * 2);
}

LRESULT CControlsDlg::OnTestPosted(WPARAM wParam, LPARAM) {
    m_posted.push_back(int(wParam));
    return 0;
}

LRESULT CControlsDlg::OnTestQuit(WPARAM, LPARAM) {
    PostQuitMessage(0);
    return 0;
}

LRESULT CControlsDlg::OnTestNested(WPARAM, LPARAM) {
    CDialogEx inner(IDD_SIMPLE, this);
    INT_PTR r = inner.DoModal();
    Log().Add("nested ended " + std::to_string(r));
    return 0;
}

LRESULT CControlsDlg::OnTray(WPARAM wParam, LPARAM lParam) {
    Log().Add("tray " + std::to_string(wParam) + " " + std::to_string(lParam));
    if (wParam != IDR_TRAYMENU) return 1;
    if (lParam == WM_RBUTTONUP) {
        CMenu menu;
        if (!menu.LoadMenu(IDR_TRAYMENU)) return 1;
        CMenu* popup = menu.GetSubMenu(0);
        if (!popup) return 1;
        POINT pt;
        GetCursorPos(&pt);
        SetForegroundWindow();
        Log().Add("tray menu");
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, pt.x, pt.y, this);
        menu.DestroyMenu();
    }
    return 0;
}

LRESULT CControlsDlg::OnTestMessageBox(WPARAM, LPARAM) {
    int r = MessageBox(L"点击确定【退出】，点击取消【显示到系统托盘区】", L"提示", MB_OKCANCEL);
    Log().Add("message box " + std::to_string(r));
    return 0;
}
