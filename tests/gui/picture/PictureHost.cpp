#include "PictureHost.h"

#include <chrono>
#include <thread>

#include "ShownWindow.h"
#include "res/resource.h"

namespace {
const UINT WM_RUN = WM_APP + 1;
}

BEGIN_MESSAGE_MAP(CPictureHostDlg, CDialog)
    ON_MESSAGE(WM_RUN, &CPictureHostDlg::OnRun)
END_MESSAGE_MAP()

CPictureHostDlg::CPictureHostDlg() : CDialog(IDD_PICTURE_HOST) {}

BOOL CPictureHostDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_picture.SubclassDlgItem(IDC_PICTURE, this);
    SetWindowPos(nullptr, kLeft, kTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
}

LRESULT CPictureHostDlg::OnRun(WPARAM, LPARAM lParam) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
}

void CPictureHostDlg::OnUi(const std::function<void()>& fn) {
    ::SendMessage(m_hWnd, WM_RUN, 0, reinterpret_cast<LPARAM>(&fn));
}

bool RunHost(const std::function<void(CPictureHostDlg&)>& script) {
    // This thread's queue is made before the script's thread starts, as a program makes it
    // before its workers: the platform layer sets its environment then, and the script's first
    // look for the dialog opens an X connection (getenv) that must not read it meanwhile.
    MSG queue;
    ::PeekMessage(&queue, nullptr, 0, 0, PM_NOREMOVE);
    CPictureHostDlg dlg;
    bool shown = false;
    ScriptThread worker([&] {
        HWND hwnd = nullptr;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(hwnd = ShownWindowOf(dlg)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        shown = hwnd != nullptr;
        if (shown) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // first paint
            script(dlg);
        }
        ::PostMessage(hwnd, WM_CLOSE, 0, 0);
    });
    AfxGetApp()->m_pMainWnd = &dlg;
    dlg.DoModal();
    AfxGetApp()->m_pMainWnd = nullptr;
    worker.JoinServingWindows();
    return shown;
}
