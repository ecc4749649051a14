#include "TovikDlg.h"

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "BuildSettings.h"
#include "Helpers.h"
#include "LogRecord.h"
#include "MD5Checksum.h"
#include "ProcessUtil.h"
#include "WindowGate.h"
#include "WorkerThreads.h"

namespace {

// True at program start; the first erase of the window hides it (OnEraseBkgnd).
bool g_bHideOnFirstErase = true;

constexpr UINT_PTR kBalloonTimer = 1000;
constexpr UINT kBalloonInterval = 10000;
constexpr UINT_PTR kWatchdogTimer = 1001;
constexpr UINT kWatchdogInterval = 300000;
constexpr int kMaxInstallRuns = 3;
constexpr int kMaxDownloadRetries = 3;
// An installer thread could not be created: the run is outstanding without a thread.
constexpr DWORD kRunWithoutThread = 0xFFFFFFFF;
// How long the window's end waits for a worker inside it before the program ends anyway.
constexpr DWORD kEndGraceMs = 3000;
const wchar_t kNoBackupStatus[] = L"无法备份当前版本,升级已取消";
const wchar_t kInstallingStatus[] = L"正在安装……";
// The start of the one record a silent update writes where it gives up.
const char kGivenUp[] = "升级已放弃:";

const wchar_t kPackageUrl[] = L"http://" VELTRO_SERVICE_HOST L":80/vlt/apps/veltro.exe";
const wchar_t kReportUrl[] = VELTRO_REPORT_URL;
const wchar_t kServiceName[] = L"orlo_service";
const wchar_t kBalloonText[] = L"发现Orlo企业通讯录管理器新版本，请点击升级";
const wchar_t kBalloonTitle[] = L"提示";
const wchar_t* const kProductFolders[] = {L"config", L"bin", L"db", L"license"};

// The product's programs in "bin", in the order the sequence closes them, each with its place
// in the order of the programs started again after a silent update (0: the service program,
// which the service manager starts).
struct ProductProgram {
    const wchar_t* image;
    int startOrder;
};
const ProductProgram kProductPrograms[] = {
    {L"orlo_service.exe", 0}, {L"orlo_manager.exe", 3}, {L"zuro_dovuzavez.exe", 1}, {L"orlo_client.exe", 2}};
constexpr int kStartedPrograms = 3;

bool FolderExists(const CString& path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Deletes a folder with everything in it; nothing when it does not exist.
void DeleteFolderTree(const CString& folder) {
    CFileFind finder;
    BOOL more = finder.FindFile(folder + L"\\*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        if (finder.IsDirectory())
            DeleteFolderTree(finder.GetFilePath());
        else
            DeleteFileW(finder.GetFilePath());
    }
    finder.Close();
    RemoveDirectoryW(folder);
}

CString BackupFolderPath() {
    return GetInstallDir() + L"backup" + L"\\OrloClient_" + BackupSuffix(GetInstalledVersion());
}

// Registered: the manager opens with full access and the service opens for its configuration.
bool IsServiceRegistered() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) return false;
    SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_QUERY_CONFIG);
    bool registered = service != nullptr;
    if (service != nullptr) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return registered;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTovikDlg, CDialogEx)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_BTN_UPGRADE, &CTovikDlg::OnUpgradeClicked)
    ON_BN_CLICKED(IDC_BTN_EXIT, &CTovikDlg::OnClose)
    ON_MESSAGE(WM_TRAY_NOTIFY, &CTovikDlg::OnTrayNotify)
    ON_MESSAGE(WM_TRAY_CLICK, &CTovikDlg::OnTrayClick)
    ON_COMMAND(ID_TRAY_CLOSE, &CTovikDlg::OnTrayClose)
    ON_COMMAND(ID_TRAY_SHOW, &CTovikDlg::OnTrayShow)
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_MESSAGE(WindowGate::WM_LOOK_CHANGE, &CTovikDlg::OnLookChange)
END_MESSAGE_MAP()

CTovikDlg::CTovikDlg(CWnd* pParent) : CDialogEx(IDD_TOVIK_DIALOG, pParent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    m_pDownload = new CHttpDownload();
    m_pInstaller = new CInstallHandler();
}

CTovikDlg::~CTovikDlg() {
    // The icon goes with the window at once, whatever the workers still do.
    if (m_pTray != nullptr) RemoveTrayIcon(m_pTray);
    WindowGate::Close();
    // A worker inside the window may wait on a transfer or on a program that will not close;
    // the program then ends without freeing what that worker still uses.
    if (!WindowGate::WaitUntilNoneInside(kEndGraceMs)) {
        LOG(ERROR) << "窗口已关闭,后台任务未结束,程序退出";
        EndProgram();
    }
    WindowGate::FreeUndelivered();
    delete m_pTray;
    // Worker threads are not joined; while one still runs, its object stays until the process
    // ends rather than being freed under it.
    if (!WorkerThreads::AnyRunning()) {
        delete m_pInstaller;
        delete m_pDownload;
    }
    delete m_pService;
    delete m_pRequest;
}

void CTovikDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_EXIT, m_btnExit);
    DDX_Control(pDX, IDC_STATIC_STATUS, m_lblStatus);
    DDX_Control(pDX, IDC_BTN_UPGRADE, m_btnUpgrade);
    DDX_Control(pDX, IDC_PROGRESS_DOWNLOAD, m_progress);
    DDX_Control(pDX, IDC_STATIC_PERCENT, m_lblPercent);
    DDX_Control(pDX, IDC_EDIT_NOTES, m_editNotes);
}

BOOL CTovikDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    m_editNotes.ModifyStyle(0, ES_MULTILINE | ES_AUTOVSCROLL);

    WindowGate::Open(this);

    // Every way out below is silent: no usable manifest means no update is due.
    m_strManifestPath = GetAppDataPath() + L"orlo\\update.ini";
    std::string text;
    bool read = false;
    try {
        read = ReadFileToString(WideToAnsi(m_strManifestPath).c_str(), text);
    } catch (CFileException* error) {
        error->Delete();
    } catch (const std::exception&) {
        // A file too large to hold in memory is no manifest either.
        read = false;
    }
    if (!read || !ParseManifest(text, m_manifest) || !SetInstallDir(m_manifest.apppath)) EndProgram();

    m_pService = new CServiceManage(GetInstallDir() + L"bin");
    m_pRequest = new CHttpRequest();
    m_pRequest->Init();
    m_strPackagePath = GetInstallDir() + L"update\\orlo.exe";
    m_bBackupWhole = BackupFolders();
    if (!m_bBackupWhole) {
        // Without a whole backup a failed installation could not be undone: the update does not
        // touch the product at all (the window says so when the user opens it).
        LOG(ERROR) << "备份目录失败,不能升级";
        if (m_manifest.interactive == 0) LOG(ERROR) << kGivenUp << "无法完整备份当前版本,产品未改动";
        SendReport();
        if (m_manifest.interactive == 0) EndProgram();
    }

    if (m_manifest.interactive == 0) {
        HideFromTaskbar();
        if (FileDigestMatches(m_strPackagePath, m_manifest.hash))
            StartInstall();
        else
            StartDownload();
    } else {
        m_pTray = new TrayIcon();
        AddTrayIcon(this, m_pTray, m_hIcon);
        m_pTray->m_nClickMessage = WM_TRAY_CLICK;
        ShowTrayBalloon(kBalloonText, m_pTray, kBalloonTitle);
        SetTimer(kBalloonTimer, kBalloonInterval, nullptr);
    }
    return TRUE;
}

void CTovikDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    CDialogEx::OnSysCommand(nID, lParam);
}

void CTovikDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialogEx::OnPaint();
    }
}

HCURSOR CTovikDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CTovikDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kBalloonTimer && m_pTray != nullptr) {
        ShowTrayBalloon(kBalloonText, m_pTray, kBalloonTitle);
    } else if (nIDEvent == kWatchdogTimer) {
        KillTimer(kWatchdogTimer);
        // The check waits for the sequence's lock and the restart closes programs: the window's
        // thread waits on neither.
        DWORD armed = m_nWatchdogRun;
        if (!WorkerThreads::RunSequenceStep([armed](CTovikDlg& window) { window.WatchdogExpired(armed); }))
            WatchdogExpired(armed);
    }
    CDialogEx::OnTimer(nIDEvent);
}

void CTovikDlg::OnClose() {
    int answer = MessageBox(L"点击确定【退出】，点击取消【显示到系统托盘区】", L"提示", MB_OKCANCEL);
    if (answer == IDCANCEL) {
        ShowWindow(SW_HIDE);
        if (m_pTray != nullptr) ReAddTrayIcon(m_pTray);
        return;
    }
    if (answer != IDOK) return;
    // The icon goes at once, and no hook reaches the window any more.
    if (m_pTray != nullptr) RemoveTrayIcon(m_pTray);
    WindowGate::Close();
    bool partial;
    {
        std::lock_guard<std::mutex> counts(m_bytesLock);
        partial = m_nTotalBytes != m_nReceivedBytes;
    }
    if (partial) {
        // A download that still runs holds the package open, and an open package cannot be
        // deleted: its transfer is ended first and given a moment to close the file.
        m_pDownload->Cancel();
        WorkerThreads::WaitUntilDownloadFilesClosed(kEndGraceMs);
        DeleteFileW(m_strPackagePath);
    }
    PostQuitMessage(0);
}

void CTovikDlg::OnUpgradeClicked() {
    if (m_nButtonMode == 0) {
        // The window may offer "升级" again (opened from the tray while a download runs); a click
        // must not cut the package while it downloads or while it is checked and installed.
        if (m_bDownloading || m_nSequenceSteps > 0 || m_dwCurrentInstallThread != 0) {
            WindowGate::SetUpgradeButton(nullptr, FALSE, -1);
            return;
        }
        StartDownload();
    } else if (m_nButtonMode == 1) {
        StartInstall();
    }
}

LRESULT CTovikDlg::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
    if (m_pTray == nullptr) return 1;
    return HandleTrayNotify(this, m_pTray, static_cast<UINT>(wParam), static_cast<UINT>(lParam));
}

LRESULT CTovikDlg::OnTrayClick(WPARAM, LPARAM) {
    ShowUpdateWindow();
    return 1;
}

void CTovikDlg::OnTrayClose() {
    if (m_pTray != nullptr) RemoveTrayIcon(m_pTray);
    WindowGate::Close();
    PostQuitMessage(0);
}

void CTovikDlg::OnTrayShow() {
    ShowUpdateWindow();
}

BOOL CTovikDlg::OnEraseBkgnd(CDC* pDC) {
    // The framework shows a modal dialog once its loop is idle; hiding at the first erase
    // keeps the window out of sight until the user asks for it.
    if (g_bHideOnFirstErase) {
        g_bHideOnFirstErase = false;
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    return CDialogEx::OnEraseBkgnd(pDC);
}

void CTovikDlg::OnDestroy() {
    // Esc and Enter end the dialog directly: the icon leaves with the window.
    if (m_pTray != nullptr) RemoveTrayIcon(m_pTray);
    WindowGate::Close();
    CDialogEx::OnDestroy();
    KillTimer(kBalloonTimer);
    KillTimer(kWatchdogTimer);
}

void CTovikDlg::ShowUpdateWindow() {
    m_progress.ShowWindow(SW_HIDE);
    m_lblPercent.ShowWindow(SW_HIDE);
    m_editNotes.SetWindowText(m_manifest.whatnew);
    if (!m_bBackupWhole) {
        // Nothing may touch the product without a whole backup: the window says why and
        // offers no button.
        WindowGate::SetUpgradeButton(L"升级", FALSE, -1);
        SetStatusText(kNoBackupStatus);
    } else if (FileDigestMatches(m_strPackagePath, m_manifest.hash)) {
        WindowGate::SetUpgradeButton(L"安装", TRUE, 1);
        SetStatusText(L"新版安装包已下载，请直接安装!");
        RedrawWindow();
    } else {
        WindowGate::SetUpgradeButton(L"升级", TRUE, 0);
    }
    ShowWindow(SW_SHOWNORMAL);
    if (m_pTray != nullptr) RemoveTrayIcon(m_pTray);
}

void CTovikDlg::SetStatusText(const CString& text) {
    WindowGate::SetStatusText(text);
}

void CTovikDlg::HideFromTaskbar() {
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    placement.flags = WPF_RESTORETOMAXIMIZED;
    placement.showCmd = SW_HIDE;
    SetWindowPlacement(&placement);
    MoveWindow(0, 0, 0, 0);
}

LRESULT CTovikDlg::OnLookChange(WPARAM, LPARAM lParam) {
    return WindowGate::Deliver(lParam);
}

void CTovikDlg::ApplyLookChange(const WindowGate::LookChange& change) {
    using WindowGate::LookChange;
    switch (change.kind) {
        case LookChange::Status:
            m_lblStatus.SetWindowText(change.text);
            // A transparent label cannot paint over its old text; the whole window is redrawn.
            Invalidate(TRUE);
            break;
        case LookChange::Button:
            if (change.hasCaption) m_btnUpgrade.SetWindowText(change.text);
            m_btnUpgrade.EnableWindow(change.enable);
            if (change.value >= 0) m_nButtonMode = change.value;
            break;
        case LookChange::DownloadLook:
            m_lblStatus.ShowWindow(SW_SHOW);
            m_progress.SetPos(0);
            m_progress.SetStep(1);
            m_progress.ShowWindow(SW_SHOW);
            m_lblPercent.ShowWindow(SW_SHOW);
            m_btnUpgrade.EnableWindow(FALSE);
            break;
        case LookChange::HideProgress:
            m_progress.ShowWindow(SW_HIDE);
            m_lblPercent.ShowWindow(SW_HIDE);
            break;
        case LookChange::Progress: {
            m_progress.SetRange(0, 100);
            m_progress.SetPos(change.value);
            CString percent;
            percent.Format(L"%d%%", change.value);
            m_lblPercent.SetWindowText(percent);
            break;
        }
        case LookChange::Timer:
            m_nWatchdogRun = change.run;
            SetTimer(change.timer, static_cast<UINT>(change.value), nullptr);
            break;
    }
}

// ---- Download and verification ----

void CTovikDlg::StartDownload() {
    // One download object serves every download; a second transfer on it while one runs
    // would share its handle and file. The window just shows the running one again.
    if (m_bDownloading.exchange(true)) {
        WindowGate::ShowDownloadLook();
        return;
    }
    DeleteFileW(m_strPackagePath);
    m_pDownload->m_pfnProgress = OnDownloadProgress;
    m_pDownload->m_pfnFinished = OnDownloadFinished;
    m_pDownload->Init();
    m_pDownload->m_strUrl = kPackageUrl;
    m_pDownload->m_strFilePath = static_cast<LPCWSTR>(m_strPackagePath);
    WindowGate::ShowDownloadLook();
    if (WorkerThreads::RunDownload(m_pDownload) == nullptr) DownloadFinished(false);
}

void CTovikDlg::DownloadProgress(DWORD total, DWORD received) {
    int percent = 0;
    if (total != 0)
        percent = static_cast<int>(static_cast<double>(received) * 100.0 / static_cast<double>(total));
    WindowGate::SetProgress(percent);
    std::lock_guard<std::mutex> counts(m_bytesLock);
    m_nTotalBytes = total;
    m_nReceivedBytes = received;
}

void CTovikDlg::DownloadFinished(bool ended) {
    WindowGate::HideProgress();
    // A download that ended without its completion call never counts as complete, whatever
    // an earlier download left in the byte counts.
    bool complete;
    {
        std::lock_guard<std::mutex> counts(m_bytesLock);
        complete = ended && m_nTotalBytes == m_nReceivedBytes && m_nReceivedBytes != 0;
    }
    // The window's click must not start a download before the package has been checked and
    // handed to the installation; the silent road has no click and may download again itself.
    if (m_manifest.interactive == 0) m_bDownloading = false;
    if (complete && FileDigestMatches(m_strPackagePath, m_manifest.hash)) {
        StartInstall();
        m_bDownloading = false;
        return;
    }
    if (m_manifest.interactive == 0) {
        RetryDownloadOrEnd(complete);
        return;
    }
    m_bDownloading = false;
    if (complete) {
        SetStatusText(L"安装包下载不完整,新重新下载");
        LOG(ERROR) << "安装包下载不完整,新重新下载";
        WindowGate::SetUpgradeButton(nullptr, TRUE, -1);
        SendReport();
    } else {
        SetStatusText(L"请检查网络链接");
        LOG(ERROR) << "请检查网络链接";
        SendReport();
        WindowGate::SetUpgradeButton(nullptr, TRUE, -1);
    }
}

void CTovikDlg::RetryDownloadOrEnd(bool complete) {
    if (m_nDownloadRetries < kMaxDownloadRetries) {
        ++m_nDownloadRetries;
        StartDownload();
        return;
    }
    LOG(ERROR) << kGivenUp << (kMaxDownloadRetries + 1) << "次下载后安装包"
               << (complete ? "校验仍不符" : "仍不完整");
    SendReport();
    EndProgram();
}

void CTovikDlg::SendReport() {
    // One transfer at a time on the request object. A report that meets another one in flight
    // goes on an object of its own rather than waiting: no thread waits for a transfer it does
    // not make.
    std::wstring reply;
    if (!m_bRequestBusy.exchange(true)) {
        m_pRequest->Request(kReportUrl, reply);
        m_bRequestBusy = false;
        return;
    }
    // Like every handle of the updater, its handle lives until the process ends.
    CHttpRequest request;
    request.Init();
    request.Request(kReportUrl, reply);
}

// ---- Installation sequence ----

bool CTovikDlg::BackupFolders() {
    CString backup = BackupFolderPath();
    // Only a whole backup ever carries this name, so one that exists is whole.
    if (FolderExists(backup)) return true;
    // Made under a name of its own and named only once every copy went through: a copy cut
    // short (no room) must never pass for a backup, nor keep a later run from making one.
    CString partial = backup + L".partial";
    DeleteFolderTree(partial);
    SHCreateDirectoryExW(nullptr, partial, nullptr);
    CString installDir = GetInstallDir();
    bool whole = FolderExists(partial);
    for (const wchar_t* name : kProductFolders) {
        if (!whole) break;
        whole = CopyDirectory(installDir + name, partial + L"\\" + name, false);
    }
    if (whole && MoveFileW(partial, backup)) return true;
    DeleteFolderTree(partial);
    return false;
}

void CTovikDlg::RestoreFolders() {
    LOG(ERROR) << "还原目录...";
    CString backup = BackupFolderPath();
    if (!FolderExists(backup)) return;
    // A file that cannot be written back (a read-only mount, say) must not keep the files after it
    // at the failed version: every file that can be is restored, and each one that cannot is named.
    CString installDir = GetInstallDir();
    std::vector<CString> notRestored;
    for (const wchar_t* name : kProductFolders)
        CopyEveryEntry(backup + L"\\" + name, installDir + name, false, notRestored);
    for (const CString& path : notRestored) LOG(ERROR) << "还原文件失败:" << WideToAnsi(path);
    if (!notRestored.empty())
        LOG(ERROR) << "还原不完整:" << notRestored.size() << "个文件未能还原,仍是失败安装留下的";
}

void CTovikDlg::StartInstall() {
    if (!m_bBackupWhole) return;  // the product is never touched without a whole backup
    if (WindowGate::OnWindowThread()) {
        HandOffInstall();
        return;
    }
    ++m_nSequenceSteps;
    RunInstallSequence();
    --m_nSequenceSteps;
}

void CTovikDlg::HandOffInstall() {
    // Stopping the service and closing the programs take seconds, and a sequence under way
    // holds its lock meanwhile: the window's thread waits on neither. A click while one is under
    // way (the download's hand-off, an earlier click's, an installer run) only shows that the
    // installation is under way.
    bool underWay = m_nSequenceSteps > 0 || m_dwCurrentInstallThread != 0;
    ShowInstallUnderWay();
    if (underWay) return;
    ++m_nSequenceSteps;
    bool handed = WorkerThreads::RunSequenceStep([](CTovikDlg& window) {
        window.RunInstallSequence();
        --window.m_nSequenceSteps;
    });
    if (handed) return;
    // No thread can be made: the window's thread runs it, as the only way left.
    RunInstallSequence();
    --m_nSequenceSteps;
}

void CTovikDlg::ShowInstallUnderWay() {
    if (m_manifest.interactive == 0) return;
    WindowGate::SetUpgradeButton(nullptr, FALSE, -1);
    SetStatusText(kInstallingStatus);
}

void CTovikDlg::WatchdogExpired(DWORD armedRun) {
    {
        std::lock_guard<std::recursive_mutex> sequence(m_sequenceLock);
        // Only the run this watchdog was armed for, and only while it has not reported, is
        // ended: a tick that comes as that run reports must not end the next one. The ended
        // run's outcome no longer counts, whatever exit code it leaves behind.
        if (m_dwCurrentInstallThread == 0 || armedRun != m_nInstallRun) return;
        m_dwCurrentInstallThread = 0;
        m_nInstallResult = 0;
        CInstallHandler::TerminateInstaller(m_pInstaller);
    }
    StartInstall();
}

void CTovikDlg::RunInstallSequence() {
    {
        std::lock_guard<std::recursive_mutex> sequence(m_sequenceLock);
        if (m_bSequenceOver) return;
        // Never two installers at once: while the current run has not reported (the window may
        // have offered its button again meanwhile), a further start only shows that it runs.
        if (m_dwCurrentInstallThread != 0) {
            ShowInstallUnderWay();
            return;
        }

        CString names;
        for (const ProductProgram& program : kProductPrograms) {
            if (!names.IsEmpty()) names += L",";
            names += program.image;
        }
        LOG(INFO) << "安装之前tovik.exe自动关闭进程:" << WideToAnsi(names);
        if (IsServiceRegistered()) m_pService->Stop();
        m_pService->Uninstall();
        for (const ProductProgram& program : kProductPrograms) CloseProcessByName(program.image);

        if (!FileDigestMatches(m_strPackagePath, m_manifest.hash)) {
            SetStatusText(L"安装包损坏");
            LOG(ERROR) << "安装包损坏";
            if (m_manifest.interactive == 0)
                StartDownload();
            else
                WindowGate::SetUpgradeButton(L"升级", TRUE, 0);
            return;
        }

        m_pInstaller->m_strPackage = m_strPackagePath;
        m_pInstaller->m_bShowUi = m_manifest.interactive;
        m_pInstaller->m_pfnFinished = OnInstallFinished;

        if (m_manifest.interactive != 0) {
            // The look first: a run that cannot start reports at once, and its "安装取消" must
            // not be overwritten.
            ShowInstallUnderWay();
            StartInstallerThread();
            return;
        }
        if (m_nInstallAttempts < kMaxInstallRuns) {
            StartInstallerThread();
            ++m_nInstallAttempts;
            LOG(ERROR) << "安装第" << m_nInstallAttempts << "次";
            WindowGate::StartWatchdog(kWatchdogTimer, kWatchdogInterval, m_nInstallRun);
            return;
        }
        // Three runs used: the end of the road, which no other step may enter any more.
        m_bSequenceOver = true;
    }
    LOG(ERROR) << kGivenUp << "安装" << kMaxInstallRuns << "次均未成功,还原备份";
    // No lock is held across the report, which may wait long for its answer.
    SendReport();
    std::lock_guard<std::recursive_mutex> sequence(m_sequenceLock);
    RestoreFolders();
    if (StartSiblingService()) StartProductPrograms();
    EndProgram();
}

void CTovikDlg::StartInstallerThread() {
    ++m_nInstallRun;
    // Started suspended so that the run is known as current before it can report.
    CWinThread* thread = WorkerThreads::RunInstaller(*m_pInstaller);
    if (thread == nullptr) {
        if (m_manifest.interactive != 0) {
            m_nInstallResult = 0;
            OnInstallFailed();
        } else {
            m_dwCurrentInstallThread = kRunWithoutThread;  // the watchdog takes it from here
        }
        return;
    }
    m_dwCurrentInstallThread = thread->m_nThreadID;
    thread->ResumeThread();
}

void CTovikDlg::InstallFinished(int result) {
    {
        std::lock_guard<std::recursive_mutex> sequence(m_sequenceLock);
        if (GetCurrentThreadId() != m_dwCurrentInstallThread) {
            LOG(ERROR) << "已放弃的安装结果被忽略";
            return;
        }
        m_dwCurrentInstallThread = 0;
        m_nInstallResult = result;
    }
    if (result == 1) {
        OnInstallSucceeded();
        return;
    }
    OnInstallFailed();
    if (m_manifest.interactive == 0) StartInstall();
}

void CTovikDlg::OnInstallFailed() {
    WindowGate::SetUpgradeButton(L"安装", TRUE, 1);
    SetStatusText(L"安装取消");
    m_nInstallResult = 0;
}

void CTovikDlg::OnInstallSucceeded() {
    long long expected = VersionNumber(m_manifest.newver);
    if (m_manifest.interactive != 0) {
        SetStatusText(L"升级完成!");
        LOG(INFO) << "升级完成";
        WindowGate::SetUpgradeButton(nullptr, FALSE, -1);
        SendReport();
        return;
    }
    if (expected != VersionNumber(GetInstalledVersion())) {
        StartInstall();
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> sequence(m_sequenceLock);
        if (m_bSequenceOver) return;
        m_bSequenceOver = true;
        if (StartSiblingService()) {
            StartProductPrograms();
            LOG(INFO) << "orlo_service.exe"
                      << "启动成功";
        } else {
            // The new version is in place; waiting hidden for ever would only keep every later
            // update from starting (one copy at a time). The user's programs come back regardless.
            LOG(ERROR) << "orlo_service.exe"
                       << "启动失败";
            StartProductPrograms();
        }
    }
    SendReport();
    EndProgram();
}

BOOL CTovikDlg::StartSiblingService() {
    bool registered = IsServiceRegistered();
    if (registered && m_pService->QueryState() == 1) return TRUE;
    if (!registered) {
        m_pService->Install();
        // The service program registers itself in its own time; give it a moment before
        // asking, or a fresh registration would always read as missing.
        for (int i = 0; i < 100 && !IsServiceRegistered(); ++i) Sleep(100);
    }
    BOOL result = FALSE;
    if (IsServiceRegistered()) result = m_pService->Start() == 1 ? TRUE : FALSE;
    LOG(INFO) << "tovik.exe"
              << "启动"
              << "orlo_service.exe";
    return result;
}

void CTovikDlg::StartPrograms(const CString* paths, int count) {
    for (int i = 0; i < count; ++i) {
        std::string name = WideToAnsi(GetFileNameOfPath(paths[i]));
        if (!IsProcessRunning(name.c_str())) RunAsLoggedOnUser(paths[i]);
    }
}

void CTovikDlg::StartProductPrograms() {
    CString programs[kStartedPrograms];
    for (const ProductProgram& program : kProductPrograms)
        if (program.startOrder > 0)
            programs[program.startOrder - 1] = GetInstallDir() + L"bin\\" + program.image;
    StartPrograms(programs, kStartedPrograms);
}

void CTovikDlg::EndProgram() {
    // Ends at once from any thread. The run-time's quick exit skips static destructors, which
    // would otherwise run under the window's thread while it still draws.
    fflush(nullptr);
    std::_Exit(0);
}
