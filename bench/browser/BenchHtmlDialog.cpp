// The HTML dialog of the stand-in: Navigate to OnDocumentComplete, and a script call as the
// client makes one (name lookup and Invoke on the document's script object).
#include <afxdhtml.h>

#include <chrono>

#include "BenchPage.h"

namespace {

const ResDialog kDialogs[] = {
    {100, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, L"bench", L"MS Shell Dlg", 8, 0, 0, 330, 200, nullptr, 0},
    {152, WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS, 0, L"", L"MS Shell Dlg", 8, 0, 0, 316, 183,
     nullptr, 0},
};
const ResourceTable kTable = {RES_LIST(kDialogs), {}, {}, {}, {}};
ResourceTableRegistrar g_registrar(kTable);

class BenchDlg : public CDHtmlDialog {
public:
    explicit BenchDlg(CWnd* parent) : CDHtmlDialog(152, 0, parent) {}
    int m_completed = 0;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override {
        CDHtmlDialog::OnDocumentComplete(pDisp, szUrl);
        ++m_completed;
        EndModalLoop(IDOK);
    }
};

}  // namespace

CWinApp theApp;

int main() {
    BenchServer server;
    CDialog owner(100);
    owner.Create(100);
    owner.ShowWindow(SW_SHOW);
    BenchDlg dlg(&owner);
    dlg.Create(152, &owner);
    dlg.ShowWindow(SW_SHOW);
    using Clock = std::chrono::steady_clock;
    std::vector<double> loads, calls;
    for (int i = 0; i <= kLoads; ++i) {
        int before = dlg.m_completed;
        std::string u = server.Url(i);
        std::wstring url(u.begin(), u.end());
        auto t0 = Clock::now();
        dlg.Navigate(url.c_str());
        // The program sleeps in its message loop until the engine has news, as the bare
        // program does in its event loop: a loop that kept asking would take the engine's core.
        while (dlg.m_completed <= before) dlg.RunModalLoop();
        if (i > 0) loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    CComPtr<IHTMLDocument2> doc;
    dlg.GetDHtmlDocument(&doc);
    for (int i = 0; i <= kCalls; ++i) {
        auto t0 = Clock::now();
        CComPtr<IDispatch> script;
        doc->get_Script(&script);
        CComBSTR name(L"count");
        DISPID id = 0;
        script->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id);
        DISPPARAMS none{};
        CComVariant result;
        EXCEPINFO excep{};
        UINT argErr = UINT(-1);
        HRESULT hr = script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &result, &excep, &argErr);
        if (FAILED(hr) || result.vt != VT_I4 || result.lVal != 42) {
            std::printf("script call failed: 0x%08x\n", unsigned(hr));
            return 1;
        }
        if (i > 0) calls.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Report("CDHtmlDialog (stand-in)", loads, calls);
    dlg.DestroyWindow();
    owner.DestroyWindow();
    return 0;
}
