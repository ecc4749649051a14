// The loading animation's CPU time while it plays, against the same window with the picture
// loaded and still: a dialog with the control, as the main window hosts it, measured over
// equal spans of wall time. Prints one line per span.
//   BENCH_SECONDS=10 bench_picture
#include <afxwin.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "PictureEx.h"

namespace {

const UINT IDD_BENCH = 100, IDC_PICTURE = 1018, IDR_SPINNER = 158;
const UINT WM_RUN = WM_APP + 1;

RES_EMBEDDED(art_spinner);
const ResDialogItem kItems[] = {{WC_STATICW, L"", int(IDC_PICTURE), WS_VISIBLE | SS_LEFT, 0, 10, 10, 20, 20}};
const ResDialog kDialogs[] = {{IDD_BENCH, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, L"", L"MS Shell Dlg", 8, 0,
                               0, 80, 60, RES_ITEMS(kItems)}};
const ResBinary kBinaries[] = {{L"GIF", IDR_SPINNER, RES_BYTES(art_spinner)}};
const ResourceTable kTable = {RES_LIST(kDialogs), {}, {}, RES_LIST(kBinaries), nullptr};
ResourceTableRegistrar g_registrar(kTable);

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class CBenchDlg : public CDialog {
public:
    CBenchDlg() : CDialog(IDD_BENCH) {}
    void OnUi(const std::function<void()>& fn) {
        ::SendMessage(m_hWnd, WM_RUN, 0, reinterpret_cast<LPARAM>(&fn));
    }
    CPictureEx m_picture;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_picture.SubclassDlgItem(IDC_PICTURE, this);
        return TRUE;
    }
    afx_msg LRESULT OnRun(WPARAM, LPARAM lParam) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchDlg, CDialog)
    ON_MESSAGE(WM_RUN, &CBenchDlg::OnRun)
END_MESSAGE_MAP()

class CBenchApp : public CWinApp {
public:
    BOOL InitInstance() override {
        const char* env = std::getenv("BENCH_SECONDS");
        int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 10;
        CBenchDlg dlg;
        m_pMainWnd = &dlg;
        m_status = 1;
        std::thread script([&] {
            while (!(dlg.m_hWnd && ::IsWindowVisible(dlg.m_hWnd)))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            BOOL loaded = FALSE;
            dlg.OnUi(
                [&] { loaded = dlg.m_picture.LoadFromResource(MAKEINTRESOURCE(IDR_SPINNER), _T("GIF")); });
            if (loaded) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                auto span = [&](const char* what) {
                    double c0 = CpuSeconds();
                    auto t0 = std::chrono::steady_clock::now();
                    std::this_thread::sleep_for(std::chrono::seconds(seconds));
                    double wall =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                    double cpu = CpuSeconds() - c0;
                    std::printf("%-24s %5.1f s wall  %6.3f s CPU  %5.2f %% of a core\n", what, wall, cpu,
                                100.0 * cpu / wall);
                };
                span("loaded, not playing");
                dlg.OnUi([&] { dlg.m_picture.Play(); });
                span("playing (31 x 50 ms)");
                dlg.OnUi([&] { dlg.m_picture.Stop(); });
                m_status = 0;
            } else {
                std::fprintf(stderr, "bench_picture: the animation did not load\n");
            }
            ::PostMessage(dlg.m_hWnd, WM_CLOSE, 0, 0);
        });
        dlg.DoModal();
        script.join();
        m_pMainWnd = nullptr;
        std::fflush(stdout);
        return FALSE;
    }
    int ExitInstance() override { return m_status; }

private:
    int m_status = 1;
};

CBenchApp theApp;

}  // namespace
