// The updater's only window: owns every object of an update run and drives the download
// and the installation, visibly from the tray or silently.
#pragma once

#include <afxdialogex.h>
#include <afxcmn.h>

#include <atomic>
#include <mutex>

#include "HttpDownload.h"
#include "HttpRequest.h"
#include "InstallHandler.h"
#include "ServiceManage.h"
#include "StaticTrans.h"
#include "TrayIcon.h"
#include "UpdateManifest.h"
#include "resource.h"

class CTovikDlg : public CDialogEx {
public:
    explicit CTovikDlg(CWnd* pParent = nullptr);
    ~CTovikDlg() override;

    enum { IDD = IDD_TOVIK_DIALOG };

    void ShowUpdateWindow();
    void SetStatusText(const CString& text);
    void HideFromTaskbar();

    void StartDownload();
    void SendReport();
    void StartInstall();
    void OnInstallFailed();
    void OnInstallSucceeded();
    void BackupFolders();
    void RestoreFolders();
    BOOL StartSiblingService();
    void StartPrograms(const CString* paths, int count);

    HICON m_hIcon;
    TrayIcon* m_pTray = nullptr;
    CString m_strPackagePath;
    CString m_strManifestPath;
    DWORD m_nTotalBytes = 0;
    DWORD m_nReceivedBytes = 0;
    CHttpRequest* m_pRequest = nullptr;
    CHttpDownload* m_pDownload = nullptr;
    CServiceManage* m_pService = nullptr;
    CButton m_btnExit;
    CStaticTrans m_lblStatus;
    CButton m_btnUpgrade;
    CProgressCtrl m_progress;
    CStaticTrans m_lblPercent;
    CEdit m_editNotes;
    int m_nButtonMode = 0;
    CInstallHandler* m_pInstaller = nullptr;
    UpdateManifest m_manifest;
    int m_nInstallResult = 2;
    int m_nInstallAttempts = 0;
    int m_nDownloadRetries = 0;

    // --- What keeps runs and threads apart (not part of the window's look) ---
    // Serialises every sequence step that stops, installs, restores or starts the product.
    std::recursive_mutex m_sequenceLock;
    // Thread of the installer run whose outcome counts; 0 when none is outstanding. Outcomes
    // from any other thread belong to runs that were given up and are discarded.
    DWORD m_dwCurrentInstallThread = 0;
    // True from StartDownload until its outcome is judged: one download at a time.
    std::atomic<bool> m_bDownloading{false};
    // Thread that runs the window's message loop.
    DWORD m_dwUiThread = 0;

    // Called by the hooks; they run on worker threads.
    void DownloadProgress(DWORD total, DWORD received);
    void DownloadFinished();
    void InstallFinished(int result);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();
    afx_msg void OnUpgradeClicked();
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTrayClick(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTrayClose();
    afx_msg void OnTrayShow();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnUiOperation(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct UiOperation;
    // Runs a change of the controls on the window's own thread: at once when called there,
    // posted from a worker thread, so that no worker ever waits for (or outlives) the window.
    void RunOnWindow(UiOperation* operation);
    void Apply(const UiOperation& operation);
    void SetButton(LPCWSTR caption, BOOL enable, int mode);
    void ShowProgress(BOOL show);
    void RetryDownloadOrEnd();
    void StartInstallerThread();
    void EndProgram();
};

// The one updater window, set when it opens. Worker-thread hooks reach it only through the
// window gate (TovikDlg.cpp), which is closed before the window ends.
extern CTovikDlg* g_pUpdateWindow;
extern bool g_bHideOnFirstErase;

void OnDownloadProgress(DWORD total, DWORD received);
void OnDownloadFinished(int ok);
void OnInstallFinished(int result);
