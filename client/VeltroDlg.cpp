#include "VeltroDlg.h"

#include "AboutDlg.h"
#include "BitmapBackground.h"
#include "LoginDlg.h"
#include "RegDlg.h"
#include "ServiceEndpoints.h"

CVeltroDlg* g_pMainDlg = nullptr;
CYDButton* g_menuButtons[8] = {};

namespace {

constexpr int kWidth = 1013;
constexpr int kHeight = 756;

struct MenuEntry {
    CYDButton CVeltroDlg::*button;
    int x, y;
    UINT normal, current;
};

// In menu order; the entries' pages come with the browser.
const MenuEntry kMenu[8] = {
    {&CVeltroDlg::m_btnHome, 3, 70, IDB_HOME, IDB_HOME_CURRENT},
    {&CVeltroDlg::m_btnInfo, 3, 113, IDB_INFO, IDB_INFO_CURRENT},
    {&CVeltroDlg::m_btnEditPw, 3, 156, IDB_EDITPW, IDB_EDITPW_CURRENT},
    {&CVeltroDlg::m_btnAddWeb, 3, 200, IDB_ADDWEB, IDB_ADDWEB_CURRENT},
    {&CVeltroDlg::m_btnWebMgr, 3, 244, IDB_WEBMGR, IDB_WEBMGR_CURRENT},
    {&CVeltroDlg::m_btnStatMgr, 3, 288, IDB_STATMGR, IDB_STATMGR_CURRENT},
    {&CVeltroDlg::m_btnOnlineCz, 3, 332, IDB_ONLINECZ, IDB_ONLINECZ_CURRENT},
    {&CVeltroDlg::m_btnCzjl, 3, 376, IDB_CZJL, IDB_CZJL_CURRENT},
};

}  // namespace

void SelectMenuButton(CYDButton* pButton) {
    for (CYDButton* pEntry : g_menuButtons)
        if (pEntry != nullptr) pEntry->EnableWindow(TRUE);
    pButton->EnableWindow(FALSE);
}

void OnPageLoading() {
    CVeltroDlg* pDlg = g_pMainDlg;
    if (pDlg == nullptr) return;
    pDlg->m_browser.ShowWindow(SW_HIDE);
    if (pDlg->m_picLoading.LoadFromResource(MAKEINTRESOURCE(IDR_GIF_LOADING), _T("GIF")))
        pDlg->m_picLoading.Play();
    pDlg->m_picLoading.ShowWindow(SW_SHOW);
}

void OnPageLoaded() {
    CVeltroDlg* pDlg = g_pMainDlg;
    if (pDlg == nullptr) return;
    pDlg->m_picLoading.Unload();
    pDlg->m_picLoading.ShowWindow(SW_HIDE);
    pDlg->m_browser.ShowWindow(SW_SHOW);
}

BEGIN_MESSAGE_MAP(CVeltroDlg, CDialogEx)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_LBUTTONDOWN()
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_BTN_MIN, &CVeltroDlg::OnBnClickedMin)
    ON_BN_CLICKED(IDC_BTN_CLOSE, &CVeltroDlg::OnBnClickedClose)
    ON_BN_CLICKED(IDC_BTN_LOGINLOGOUT, &CVeltroDlg::OnBnClickedLoginLogout)
    ON_BN_CLICKED(IDC_BTN_HOME, &CVeltroDlg::OnBnClickedHome)
    ON_BN_CLICKED(IDC_BTN_INFO, &CVeltroDlg::OnBnClickedInfo)
    ON_BN_CLICKED(IDC_BTN_EDITPW, &CVeltroDlg::OnBnClickedEditPw)
    ON_BN_CLICKED(IDC_BTN_ADDWEB, &CVeltroDlg::OnBnClickedAddWeb)
    ON_BN_CLICKED(IDC_BTN_WEBMGR, &CVeltroDlg::OnBnClickedWebMgr)
    ON_BN_CLICKED(IDC_BTN_STATMGR, &CVeltroDlg::OnBnClickedStatMgr)
    ON_BN_CLICKED(IDC_BTN_ONLINECZ, &CVeltroDlg::OnBnClickedOnlineCz)
    ON_BN_CLICKED(IDC_BTN_CZJL, &CVeltroDlg::OnBnClickedCzjl)
    ON_BN_CLICKED(IDC_BTN_USER, &CVeltroDlg::OnBnClickedUser)
    ON_BN_CLICKED(IDC_BTN_REGISTER, &CVeltroDlg::OnBnClickedRegister)
    ON_BN_CLICKED(IDC_BTN_CHAT, &CVeltroDlg::OnBnClickedChat)
END_MESSAGE_MAP()

CVeltroDlg::CVeltroDlg(CWnd* pParent) : CDialogEx(IDD_VELTRO_DIALOG, pParent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    g_pMainDlg = this;
    m_strAccount.Empty();
    m_pLoginDlg = new CLoginDlg(this);
    m_pRegDlg = new CRegDlg(this);
    m_bLoggedIn = FALSE;
}

CVeltroDlg::~CVeltroDlg() {
    delete m_pLoginDlg;
    m_pLoginDlg = nullptr;
    delete m_pRegDlg;
    m_pRegDlg = nullptr;
    for (CYDButton*& pEntry : g_menuButtons) pEntry = nullptr;
    g_pMainDlg = nullptr;
}

void CVeltroDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_MIN, m_btnMin);
    DDX_Control(pDX, IDC_BTN_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_BTN_HOME, m_btnHome);
    DDX_Control(pDX, IDC_BTN_INFO, m_btnInfo);
    DDX_Control(pDX, IDC_BTN_EDITPW, m_btnEditPw);
    DDX_Control(pDX, IDC_BTN_ADDWEB, m_btnAddWeb);
    DDX_Control(pDX, IDC_BTN_WEBMGR, m_btnWebMgr);
    DDX_Control(pDX, IDC_BTN_ONLINECZ, m_btnOnlineCz);
    DDX_Control(pDX, IDC_BTN_CZJL, m_btnCzjl);
    DDX_Control(pDX, IDC_BTN_USER, m_btnUser);
    DDX_Control(pDX, IDC_BTN_STATMGR, m_btnStatMgr);
    DDX_Control(pDX, IDC_BTN_LOGINLOGOUT, m_btnLoginLogout);
    DDX_Control(pDX, IDC_BTN_REGISTER, m_btnRegister);
    DDX_Control(pDX, IDC_BTN_CHAT, m_btnChat);
    DDX_Control(pDX, IDC_PIC_LOADING, m_picLoading);
    DDX_Control(pDX, IDC_ST_ACCOUNT, m_stAccount);
    DDX_Control(pDX, IDC_ST_CHAT, m_stChatLabel);
}

BOOL CVeltroDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();

    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    RECT workArea;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &workArea, 0);
    int x = (workArea.right - workArea.left - kWidth) / 2;
    int y = (workArea.bottom - workArea.top - kHeight) / 2;
    MoveWindow(x, y, kWidth, kHeight);

    LayOutControls();

    m_browser.SetBeforeNavigateHook(OnPageLoading);
    m_browser.SetDocumentCompleteHook(OnPageLoaded);
    m_browser.Create(CWebBrowserDlg::IDD, this);
    m_browser.MoveWindow(132, 64, 877, 661);
    m_browser.ShowWindow(SW_SHOW);
    m_browser.ModifyStyle(WS_BORDER, 0);

    NavigatePage(L"home");
    PressHomeButton();

    m_picLoading.MoveWindow(557, 366, 32, 32);
    m_picLoading.Unload();
    m_picLoading.ShowWindow(SW_HIDE);
    return TRUE;
}

void CVeltroDlg::LayOutControls() {
    // The skinned buttons take their bitmaps' sizes at their first paint; only the positions
    // given here last.
    m_btnMin.MoveWindow(965, 30, 14, 10);
    m_btnMin.SetBitmaps(IDB_MIN, IDB_MIN_HOVER, IDB_MIN_HOVER, 0, 0, 0, 0);
    m_btnClose.MoveWindow(985, 30, 14, 10);
    m_btnClose.SetBitmaps(IDB_CLOSE, IDB_CLOSE_HOVER, IDB_CLOSE_HOVER, 0, 0, 0, 0);

    for (int i = 0; i < 8; ++i) {
        CYDButton& button = this->*kMenu[i].button;
        button.MoveWindow(kMenu[i].x, kMenu[i].y, 129, 44);
        button.SetBitmaps(kMenu[i].normal, 0, 0, 0, kMenu[i].current, 0, 0);
        g_menuButtons[i] = &button;
        button.SetPressHook(SelectMenuButton);
    }

    m_btnUser.MoveWindow(650, 23, 24, 44);
    m_btnUser.SetBitmaps(IDB_USER, IDB_USER, IDB_USER, IDB_USER, IDB_USER, IDB_USER, IDB_USER);
    m_btnChat.MoveWindow(70, 729, 74, 23);
    m_btnChat.SetBitmaps(IDB_CHAT, IDB_CHAT, IDB_CHAT, IDB_CHAT, IDB_CHAT, IDB_CHAT, IDB_CHAT);

    m_stChatLabel.MoveWindow(10, 732, 100, 22);
    m_stChatLabel.SetTextColor(RGB(255, 255, 255));
    m_stChatLabel.ShowWindow(SW_SHOW);
    m_stAccount.MoveWindow(680, 28, 100, 22);
    m_stAccount.SetTextColor(RGB(255, 255, 255));
    m_stAccount.ShowWindow(SW_HIDE);

    m_btnLoginLogout.MoveWindow(800, 23, 62, 23);
    m_btnLoginLogout.SetBitmaps(IDB_LOGIN, IDB_LOGIN, IDB_LOGIN, IDB_LOGIN, IDB_LOGIN, IDB_LOGIN, IDB_LOGIN);
    m_btnRegister.MoveWindow(870, 23, 62, 23);
    m_btnRegister.SetBitmaps(IDB_REGISTER, IDB_REGISTER, IDB_REGISTER, IDB_REGISTER, IDB_REGISTER,
                             IDB_REGISTER, IDB_REGISTER);
}

// A press and a release of the home entry, as a click makes them: its press hook marks it as
// the current entry.
void CVeltroDlg::PressHomeButton() {
    m_btnHome.PostMessage(WM_LBUTTONDOWN, 0, 0);
    m_btnHome.PostMessage(WM_LBUTTONUP, 0, 0);
}

// The session goes along as it stands, also empty before the first login or stale after a
// logout: the service decides what such a page shows.
void CVeltroDlg::NavigatePage(LPCTSTR pszPage) {
    m_browser.Navigate(PageUrl(pszPage, m_strSession));
}

void CVeltroDlg::OnBnClickedHome() {
    NavigatePage(L"home");
}
void CVeltroDlg::OnBnClickedInfo() {
    NavigatePage(L"info");
}
void CVeltroDlg::OnBnClickedEditPw() {
    NavigatePage(L"editpw");
}
void CVeltroDlg::OnBnClickedAddWeb() {
    NavigatePage(L"addweb");
}
void CVeltroDlg::OnBnClickedWebMgr() {
    NavigatePage(L"webmgr");
}
void CVeltroDlg::OnBnClickedStatMgr() {
    NavigatePage(L"statmgr");
}
void CVeltroDlg::OnBnClickedOnlineCz() {
    NavigatePage(L"onlinecz");
}
void CVeltroDlg::OnBnClickedCzjl() {
    NavigatePage(L"czjl");
}
void CVeltroDlg::OnBnClickedUser() {}

void CVeltroDlg::OnBnClickedRegister() {
    m_pRegDlg->DoModal();
}

void CVeltroDlg::OnBnClickedChat() {
    m_browser.CallJs(L"ShowQQ");
}

void CVeltroDlg::SetSession(const CString& strSession) {
    m_strSession = strSession;
}

void CVeltroDlg::SetAccount(const CString& strAccount) {
    m_strAccount = strAccount;
}

void CVeltroDlg::OnOK() {}

void CVeltroDlg::OnCancel() {}

void CVeltroDlg::OnClose() {
    EndDialog(IDCANCEL);
}

void CVeltroDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialogEx::OnSysCommand(nID, lParam);
    }
}

void CVeltroDlg::OnPaint() {
    CPaintDC dc(this);
    PaintBitmapBackground(dc, IDB_BACKGROUND);
    if (IsIconic()) {
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        dc.DrawIcon((rect.Width() - cxIcon + 1) / 2, (rect.Height() - cyIcon + 1) / 2, m_hIcon);
    } else {
        // The paint context above has validated the window, so the framework's paint finds
        // nothing left to draw over the background.
        CDialogEx::OnPaint();
    }
}

HCURSOR CVeltroDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CVeltroDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    // A press on the background moves the window, as a press on a caption would.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CDialogEx::OnLButtonDown(nFlags, point);
}

void CVeltroDlg::OnBnClickedMin() {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CVeltroDlg::OnBnClickedClose() {
    PostMessage(WM_CLOSE, 0, 0);
}

void CVeltroDlg::OnBnClickedLoginLogout() {
    if (!m_bLoggedIn) {
        if (m_pLoginDlg->DoModal() != IDOK) return;
        m_btnLoginLogout.SetBitmaps(IDB_LOGOUT, IDB_LOGOUT, IDB_LOGOUT, IDB_LOGOUT, IDB_LOGOUT, IDB_LOGOUT,
                                    IDB_LOGOUT);
        m_stAccount.SetWindowText(m_strAccount);
        m_stAccount.ShowWindow(SW_SHOW);
        m_btnRegister.ShowWindow(SW_HIDE);
        m_bLoggedIn = TRUE;
        NavigatePage(L"home");
        PressHomeButton();
    } else {
        m_browser.Navigate(PageUrl(L"ulogout", m_strSession));
        m_btnLoginLogout.SetBitmaps(IDB_LOGIN, IDB_LOGIN, IDB_LOGIN, IDB_LOGIN, IDB_LOGIN, IDB_LOGIN,
                                    IDB_LOGIN);
        m_stAccount.SetWindowText(L"");
        m_stAccount.ShowWindow(SW_HIDE);
        m_btnRegister.ShowWindow(SW_SHOW);
        m_bLoggedIn = FALSE;
    }
    Invalidate(TRUE);
    UpdateWindow();
}
