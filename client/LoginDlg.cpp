#include "LoginDlg.h"

#include "BitmapBackground.h"
#include "Helpers.h"
#include "ServiceEndpoints.h"
#include "VeltroDlg.h"

namespace {

constexpr int kWidth = 274;
constexpr int kHeight = 188;
const wchar_t kSection[] = L"USERINFO";
const wchar_t kUserNameKey[] = L"UserName";
const wchar_t kPassWordKey[] = L"PassWord";
const wchar_t kTipWaiting[] = L"提示:正在登录,请稍等...";
const wchar_t kTipNoAnswer[] = L"提示:登录失败,请重新尝试登录!";
const wchar_t kTipRefused[] = L"提示:登录失败,请确认您的账号和密码!";

// "config.ini" in the running program's folder.
CString ConfigPath() {
    WCHAR path[MAX_PATH] = {0};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString folder(path);
    int slash = folder.ReverseFind(L'\\');
    if (slash <= 0) return L"config.ini";
    return folder.Left(slash + 1) + L"config.ini";
}

// config.ini holds a password-equivalent digest: when it does not exist yet it is made
// readable and writable by its owner only, before anything is written into it. An existing
// file keeps its owner and its access. False when there is no file and none could be made.
bool PrepareConfigFile(const CString& path) {
    DWORD sid[SECURITY_MAX_SID_SIZE / sizeof(DWORD)];
    DWORD sidSize = sizeof(sid);
    DWORD aclBuffer[32];
    PACL acl = reinterpret_cast<PACL>(aclBuffer);
    SECURITY_DESCRIPTOR descriptor;
    if (!CreateWellKnownSid(WinCreatorOwnerRightsSid, nullptr, sid, &sidSize) ||
        !InitializeAcl(acl, sizeof(aclBuffer), ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ | FILE_GENERIC_WRITE, sid) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    return GetLastError() == ERROR_FILE_EXISTS;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLoginDlg, CDialogEx)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_BN_CLICKED(IDC_BTN_LOGIN, &CLoginDlg::OnBnClickedLogin)
    ON_BN_CLICKED(IDC_BTN_CANCEL, &CLoginDlg::OnBnClickedCancel)
    ON_BN_CLICKED(IDC_BTN_LOGIN_CLOSE, &CLoginDlg::OnBnClickedCancel)
END_MESSAGE_MAP()

CLoginDlg::CLoginDlg(CVeltroDlg* pMainDlg) : CDialogEx(IDD_LOGIN_DIALOG) {
    m_bStoredPassword = FALSE;
    m_pMainDlg = pMainDlg;
    m_pRequest = new CHttpRequest();
    m_pRequest->Init();
}

CLoginDlg::~CLoginDlg() {
    m_pRequest->Cleanup();
    delete m_pRequest;
    m_pRequest = nullptr;
}

void CLoginDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_LOGIN, m_btnLogin);
    DDX_Control(pDX, IDC_BTN_CANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_BTN_LOGIN_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_EDIT_ACCOUNT, m_editAccount);
    DDX_Control(pDX, IDC_EDIT_PASSWORD, m_editPassword);
    DDX_Control(pDX, IDC_ST_TIP, m_stTip);
    DDX_Control(pDX, IDC_ST_ACCOUNT_CAPTION, m_stAccountLabel);
    DDX_Control(pDX, IDC_ST_PASSWORD_CAPTION, m_stPasswordLabel);
}

BOOL CLoginDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    LoadUserInfo();

    RECT workArea;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &workArea, 0);
    MoveWindow((workArea.right - workArea.left - kWidth) / 2, (workArea.bottom - workArea.top - kHeight) / 2,
               kWidth, kHeight);

    m_btnClose.MoveWindow(242, 14, 14, 10);
    m_btnClose.SetBitmaps(IDB_CLOSE, IDB_CLOSE_HOVER, IDB_CLOSE_HOVER, 0, 0, 0, 0);
    m_btnLogin.MoveWindow(40, 120, 92, 23);
    m_btnLogin.SetBitmaps(IDB_LOGIN_LOGIN, IDB_LOGIN_LOGIN, IDB_LOGIN_LOGIN, IDB_LOGIN_LOGIN, IDB_LOGIN_LOGIN,
                          IDB_LOGIN_LOGIN, IDB_LOGIN_LOGIN);
    m_btnCancel.MoveWindow(145, 120, 92, 23);
    m_btnCancel.SetBitmaps(IDB_LOGIN_CANCEL, IDB_LOGIN_CANCEL, IDB_LOGIN_CANCEL, IDB_LOGIN_CANCEL,
                           IDB_LOGIN_CANCEL, IDB_LOGIN_CANCEL, IDB_LOGIN_CANCEL);

    m_stTip.SetTextColor(RGB(255, 0, 0));
    m_editAccount.SetWindowText(m_strAccount);
    m_editPassword.SetWindowText(m_strPassword);
    return TRUE;
}

void CLoginDlg::LoadUserInfo() {
    m_bStoredPassword = FALSE;
    CString path = ConfigPath();
    WCHAR value[260] = {0};
    GetPrivateProfileStringW(kSection, kUserNameKey, L"", value, 260, path);
    m_strAccount = value;
    value[0] = 0;
    GetPrivateProfileStringW(kSection, kPassWordKey, L"", value, 260, path);
    m_strPassword = value;
    if (!m_strPassword.IsEmpty()) m_bStoredPassword = TRUE;
}

void CLoginDlg::SaveUserInfo() {
    CString path = ConfigPath();
    if (!PrepareConfigFile(path)) return;
    WritePrivateProfileStringW(kSection, kUserNameKey, m_strAccount, path);
    WritePrivateProfileStringW(kSection, kPassWordKey, m_strPassword, path);
}

bool CLoginDlg::RequestLogin(const CString& account, const CString& password, std::string& body) {
    std::wstring url(LoginUrl(account, password).GetString());
    // The reply comes as ANSI code page text at once: a large one is never held as wide text.
    m_pRequest->RequestAnsi(url, body);
    return !body.empty();
}

void CLoginDlg::OnPaint() {
    CPaintDC dc(this);
    PaintBitmapBackground(dc, IDB_LOGIN_BACKGROUND);
}

void CLoginDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CDialogEx::OnLButtonDown(nFlags, point);
}

void CLoginDlg::OnOK() {
    OnBnClickedLogin();
}

void CLoginDlg::OnBnClickedCancel() {
    EndDialog(IDCANCEL);
}

void CLoginDlg::OnBnClickedLogin() {
    CString account, typed;
    m_editAccount.GetWindowText(account);
    m_editPassword.GetWindowText(typed);
    // The stored digest is sent as it is only while the field still shows it untouched.
    CString password = (m_bStoredPassword && !m_editPassword.GetModify() && typed == m_strPassword)
                           ? typed
                           : PasswordDigest(typed);

    m_stTip.SetWindowText(kTipWaiting);
    std::string body;
    if (!RequestLogin(account, password, body)) {
        m_stTip.SetWindowText(kTipNoAnswer);
        return;
    }
    LoginReply reply;
    ParseLoginReply(body, reply);
    if (reply.error == 1) {
        m_strAccount = account;
        m_strPassword = password;
        SaveUserInfo();
        m_pMainDlg->SetSession(reply.session);
        m_pMainDlg->SetAccount(account);
        EndDialog(IDOK);
    } else if (reply.error == 0) {
        m_stTip.SetWindowText(kTipRefused);
    }
}
