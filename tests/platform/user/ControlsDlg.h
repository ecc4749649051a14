// A dialog with every kind of control the programs use, written the way the programs
// write theirs: a skinned owner-drawn button, a transparent label over a bitmap
// background, a picture, edits, a progress bar and a group box. Everything it is told
// goes into a log that tests read.
#pragma once
#include <afxdialogex.h>
#include <afxwin.h>

#include <mutex>
#include <string>
#include <vector>

class EventLog {
public:
    void Add(const std::string& e);
    std::vector<std::string> Events();
    bool Has(const std::string& e);
    void Clear();

private:
    std::mutex m_lock;
    std::vector<std::string> m_events;
};
EventLog& Log();

// Owner-drawn from bitmaps, sized to the bitmap at every paint; hover and leave through
// TrackMouseEvent; the hand cursor.
class CSkinButton : public CButton {
public:
    CSkinButton(UINT normal, UINT disabled) : m_nNormal(normal), m_nDisabled(disabled) {}
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    UINT m_nNormal, m_nDisabled;
    bool m_bTracking = false;
};

// Draws its text in a colour on no background, and has the parent repaint under it
// when the text changes.
class CClearLabel : public CStatic {
public:
    void SetTextColor(COLORREF c) { m_crText = c; }

protected:
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_crText = RGB(0, 0, 0);
};

#define WM_TEST_SEND (WM_APP + 1)
#define WM_TEST_POSTED (WM_APP + 2)
#define WM_TEST_QUIT (WM_APP + 3)
#define WM_TEST_NESTED (WM_APP + 4)
#define WM_TEST_TRAY (WM_USER + 100)
#define WM_TEST_MSGBOX (WM_APP + 5)

class CControlsDlg : public CDialogEx {
public:
    CControlsDlg();
    ~CControlsDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CSkinButton m_btnSkin;
    CClearLabel m_stLabel;
    CEdit m_editNotes;
    CProgressCtrl m_progress;
    HICON m_hIcon;
    DWORD m_dwUiThread = 0;
    std::vector<int> m_posted;
    std::vector<DWORD> m_ticks;

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSkinClicked();
    afx_msg void OnPushClicked();
    afx_msg void OnTrayShow();
    afx_msg void OnTrayClose();
    afx_msg LRESULT OnTestSend(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTestPosted(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTestQuit(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTestNested(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTray(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTestMessageBox(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
