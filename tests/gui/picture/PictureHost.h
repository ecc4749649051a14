// A dialog that hosts one CPictureEx the way the main window does (a static control of the
// template, subclassed), at a fixed place on the screen. Tests drive it from a worker
// thread; control calls run on the dialog's thread through OnUi.
#pragma once
#include <afxwin.h>

#include <functional>

#include "PictureEx.h"

class CPictureHostDlg : public CDialog {
public:
    static const int kLeft = 100, kTop = 100;
    CPictureHostDlg();
    // Runs fn on the dialog's thread and waits for it.
    void OnUi(const std::function<void()>& fn);
    CPictureEx m_picture;

protected:
    BOOL OnInitDialog() override;
    afx_msg LRESULT OnRun(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// Runs the dialog modally on this thread; `script` runs on a worker once it shows, and the
// dialog is closed after it (with the picture in whatever state the script left it).
// False when the dialog never showed.
bool RunHost(const std::function<void(CPictureHostDlg&)>& script);
