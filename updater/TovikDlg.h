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

namespace WindowGate {
struct LookChange;
}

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
    // True when the backup folder of the installed version exists, whole.
    bool BackupFolders();
    // Restores every file of the backup it can; each one it cannot is an ERROR record, and a
    // restore that was not whole says so in one more.
    void RestoreFolders();
    BOOL StartSiblingService();
    void StartPrograms(const CString* paths, int count);

    HICON m_hIcon;
    TrayIcon* m_pTray = nullptr;
    CString m_strPackagePath;
    CString m_strManifestPath;
    // The download's byte counts, written by its thread and read by the window's: one lock
    // for the pair, so no reader sees one count of a report and the other of the one before.
    std::mutex m_bytesLock;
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
    std::atomic<DWORD> m_dwCurrentInstallThread{0};
    // Installer runs started so far, and the run the watchdog timer was last armed for.
    DWORD m_nInstallRun = 0;
    DWORD m_nWatchdogRun = 0;
    // The silent road's end has begun: no further step starts.
    bool m_bSequenceOver = false;
    // The backup of the installed version is whole; without one the product is not touched.
    bool m_bBackupWhole = false;
    // Steps of the installation sequence under way, or handed to a thread and not yet begun.
    std::atomic<int> m_nSequenceSteps{0};
    // True from StartDownload until its outcome is judged: one download at a time.
    std::atomic<bool> m_bDownloading{false};
    // True while a report is sent on m_pRequest.
    std::atomic<bool> m_bRequestBusy{false};

    // Called by the hooks (WorkerThreads.cpp) on worker threads. `ended`: the download reached
    // its completion call rather than breaking off.
    void DownloadProgress(DWORD total, DWORD received);
    void DownloadFinished(bool ended);
    void InstallFinished(int result);
    // Called by the window's gate on the window's thread: one change of the window's look.
    void ApplyLookChange(const WindowGate::LookChange& change);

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
    afx_msg LRESULT OnLookChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // `complete`: the last download was complete (its digest did not match).
    void RetryDownloadOrEnd(bool complete);
    // The window's thread hands the installation sequence to a thread of its own.
    void HandOffInstall();
    void RunInstallSequence();
    void ShowInstallUnderWay();
    // The watchdog's tick for installer run `armedRun`.
    void WatchdogExpired(DWORD armedRun);
    void StartInstallerThread();
    void StartProductPrograms();
    void EndProgram();
};
