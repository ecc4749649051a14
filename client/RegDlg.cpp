#include "RegDlg.h"

#include "BitmapBackground.h"
#include "ServiceEndpoints.h"

CRegDlg* g_pRegDlg = nullptr;

namespace {
constexpr int kWidth = 255;
constexpr int kHeight = 355;
}  // namespace

void OnRegPageLoading() {
    if (g_pRegDlg != nullptr && g_pRegDlg->m_browser.GetSafeHwnd() != nullptr)
        g_pRegDlg->m_browser.ShowWindow(SW_HIDE);
}

void OnRegPageLoaded() {
    if (g_pRegDlg != nullptr && g_pRegDlg->m_browser.GetSafeHwnd() != nullptr)
        g_pRegDlg->m_browser.ShowWindow(SW_SHOW);
}

BEGIN_MESSAGE_MAP(CRegDlg, CDialogEx)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_BN_CLICKED(IDC_BTN_REG_CLOSE, &CRegDlg::OnBnClickedClose)
END_MESSAGE_MAP()

CRegDlg::CRegDlg(CWnd* pParent) : CDialogEx(IDD_REG_DIALOG, pParent) {
    g_pRegDlg = this;
}

CRegDlg::~CRegDlg() {
    if (g_pRegDlg == this) g_pRegDlg = nullptr;
}

void CRegDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_REG_CLOSE, m_btnClose);
}

BOOL CRegDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();

    RECT workArea;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &workArea, 0);
    int x = (workArea.right - workArea.left - kWidth) / 2;
    int y = (workArea.bottom - workArea.top - kHeight) / 2;
    MoveWindow(x, y, kWidth, kHeight);

    m_btnClose.MoveWindow(228, 14, 14, 10);
    m_btnClose.SetBitmaps(IDB_CLOSE, IDB_CLOSE_HOVER, IDB_CLOSE_HOVER, 0, 0, 0, 0);

    m_browser.SetBeforeNavigateHook(OnRegPageLoading);
    m_browser.SetDocumentCompleteHook(OnRegPageLoaded);
    m_browser.Create(CWebBrowserDlg::IDD, this);
    m_browser.MoveWindow(2, 35, 249, 318);
    m_browser.ShowWindow(SW_SHOW);
    m_browser.ModifyStyle(WS_BORDER, 0);

    // Never with a session: registering is for someone who has no account yet.
    m_browser.Navigate(RegisterUrl());
    return TRUE;
}

void CRegDlg::OnPaint() {
    CPaintDC dc(this);
    PaintBitmapBackground(dc, IDB_REG_BACKGROUND);
}

void CRegDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CDialogEx::OnLButtonDown(nFlags, point);
}

void CRegDlg::OnBnClickedClose() {
    EndDialog(IDCANCEL);
}
