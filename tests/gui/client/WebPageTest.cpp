// The client's browser page in this process, called on the user-interface thread as the program
// calls it: the script caller's failures and their texts, and a call with arguments in their
// order. Pages come as data: addresses, so no server is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "Driver.h"
#include "RegDlg.h"

namespace {

using Clock = std::chrono::steady_clock;

const wchar_t kPrefix[] = L"JSCall Error:\n";

CString SystemText(HRESULT hr) {
    LPWSTR text = nullptr;
    if (!FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, DWORD(hr),
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0,
                        nullptr))
        return L"FormatMessage Netive Error";
    CString s(text);
    LocalFree(text);
    return s;
}

// Runs the program's events until `ready` holds or the time is up.
bool PumpUntil(const std::function<bool()>& ready, int ms = 20000) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (!ready()) {
        if (Clock::now() >= end) return false;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The registration dialog's page, modeless, its own first page (the service, absent here)
// loaded and done with.
class WebPage : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.Create(IDD_REG_DIALOG));
        dlg.ShowWindow(SW_SHOW);
        ASSERT_TRUE(PumpUntil([&] { return !Url().IsEmpty(); })) << "the first page never completed";
    }
    void TearDown() override {
        if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
    }
    CString Url() {
        CString url;
        dlg.m_browser.GetCurrentUrl(url);
        return url;
    }
    // Navigates to a page with the script and waits for its document.
    void Show(const CString& script) {
        CString url = L"data:text/html;charset=utf-8,<script>" + script + L"</script><p>page</p>";
        dlg.m_browser.Navigate(url);
        ASSERT_TRUE(PumpUntil([&] { return Url().Left(5) == L"data:" && Url() != shown; })) << "no document";
        shown = Url();
    }

    CRegDlg dlg{nullptr};
    CWebPage& page = dlg.m_browser.m_page;
    CString shown;
};

TEST(WebPageAlone, FailsWithItsTextsBeforeAnyDocument) {
    CWebPage page;
    CComPtr<IDispatch> script;
    EXPECT_FALSE(page.GetScript(script));
    EXPECT_EQ(page.m_strError, CString(kPrefix) + L"NULL pointer");
    EXPECT_FALSE(page.CallScript(L"ShowQQ"));
    EXPECT_EQ(page.m_strError, CString(kPrefix) + L"Cannot GetScript");
    EXPECT_FALSE(page.SetDocument(nullptr));
    EXPECT_EQ(page.m_strError, CString(kPrefix) + L"NULL pointer");
}

// A browser page that nobody navigates shows the client's own placeholder: its text in the
// page's font on white, centred, at the bottom of the first row (45 % of the height).
TEST_F(WebPage, ANewPageShowsThePlaceholderUntilNavigated) {
    CWebBrowserDlg fresh;
    ASSERT_TRUE(fresh.Create(CWebBrowserDlg::IDD, &dlg));
    dlg.m_browser.ShowWindow(SW_HIDE);
    fresh.MoveWindow(2, 35, 249, 318);
    fresh.ShowWindow(SW_SHOW);
    CString url;
    ASSERT_TRUE(PumpUntil([&] {
        fresh.GetCurrentUrl(url);
        return !url.IsEmpty();
    })) << "the placeholder never completed";
    EXPECT_EQ(url.Right(4), L"/153");
    RECT r = WindowRectOf(fresh.m_hWnd);
    const int width = r.right - r.left, height = r.bottom - r.top, firstRow = height * 45 / 100;
    int dark = 0, below = 0, coloured = 0, left = width, right = -1, bottom = -1;
    ASSERT_TRUE(PumpUntil(
        [&] {
            QImage shot = Screenshot("placeholder");
            dark = below = coloured = 0;
            left = width, right = bottom = -1;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    COLORREF c = At(shot, r.left + x, r.top + y);
                    int red = GetRValue(c), green = GetGValue(c), blue = GetBValue(c);
                    if (c == RGB(255, 255, 255)) continue;
                    if (std::max({red, green, blue}) - std::min({red, green, blue}) > 24)
                        ++coloured;
                    else if (y >= firstRow)
                        ++below;
                    else {
                        ++dark;
                        left = std::min(left, x);
                        right = std::max(right, x);
                        bottom = std::max(bottom, y);
                    }
                }
            return dark > 100;
        },
        5000))
        << "no text in the first row";
    EXPECT_EQ(below, 0) << "something below the first row";
    EXPECT_EQ(coloured, 0) << "more than the text on white";
    EXPECT_NEAR(left + right, width - 1, 8) << "not centred: " << left << " to " << right;
    EXPECT_GT(bottom, firstRow - 30) << "not at the bottom of the first row";
    fresh.DestroyWindow();
}

TEST_F(WebPage, CallsThePagesFunctionsAndKeepsTheirFailures) {
    Show(L"function join(a,b,c){return a+'|'+b+'|'+c} function fails(){throw new Error('no')}");
    CComVariant result;
    EXPECT_TRUE(page.CallScript(L"join", {L"first", L"中间", L"last"}, &result));
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_STREQ(result.bstrVal, L"first|中间|last");

    dlg.m_browser.CallJs(L"ShowQQ");  // the page has none: nothing but the text changes
    CComPtr<IDispatch> script;
    ASSERT_TRUE(page.GetScript(script));
    CComBSTR name(L"ShowQQ");
    DISPID id = 0;
    HRESULT unknown = script->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id);
    ASSERT_TRUE(FAILED(unknown));
    EXPECT_EQ(page.m_strError, CString(kPrefix) + SystemText(unknown));

    EXPECT_FALSE(page.CallScript(L"fails"));
    EXPECT_EQ(page.m_strError.Left(int(wcslen(kPrefix))), CString(kPrefix));
    EXPECT_NE(page.m_strError, CString(kPrefix) + SystemText(unknown)) << "the throw is its own failure";
    EXPECT_EQ(::GetWindowLongW(dlg.m_browser.m_hWnd, GWL_STYLE) & WS_BORDER, 0);
}

}  // namespace
