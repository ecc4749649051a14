// The client's browser page in this process: the script caller's failures and their texts, and
// a call with arguments in their order. Pages come as data: addresses, so no server is needed.
#include <gtest/gtest.h>

#include "Driver.h"
#include "VeltroDlg.h"

namespace {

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

TEST(WebPage, FailsWithItsTextsBeforeAnyDocument) {
    CWebPage page;
    CComPtr<IDispatch> script;
    EXPECT_FALSE(page.GetScript(script));
    EXPECT_EQ(page.m_strError, CString(kPrefix) + L"NULL pointer");
    EXPECT_FALSE(page.CallScript(L"ShowQQ"));
    EXPECT_EQ(page.m_strError, CString(kPrefix) + L"Cannot GetScript");
    EXPECT_FALSE(page.SetDocument(nullptr));
    EXPECT_EQ(page.m_strError, CString(kPrefix) + L"NULL pointer");
}

TEST(WebPage, CallsThePagesFunctionsAndKeepsTheirFailures) {
    CVeltroDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        auto& main = static_cast<CVeltroDlg&>(d);
        CWebPage& page = main.m_browser.m_page;
        main.m_browser.Navigate(
            L"data:text/html;charset=utf-8,<script>function join(a,b,c){return a+'|'+b+'|'+c}"
            L"function fails(){throw new Error('no')}</script><p>page</p>");
        ASSERT_TRUE(WaitFor(
            [&] {
                CComVariant probe;
                return page.CallScript(L"join", {L"1", L"2", L"3"}, &probe);
            },
            20000));

        CComVariant result;
        EXPECT_TRUE(page.CallScript(L"join", {L"first", L"中间", L"last"}, &result));
        ASSERT_EQ(result.vt, VT_BSTR);
        EXPECT_STREQ(result.bstrVal, L"first|中间|last");

        main.m_browser.CallJs(L"ShowQQ");  // the page has none: nothing but the text changes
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
        EXPECT_EQ(::GetWindowLongW(main.m_browser.m_hWnd, GWL_STYLE) & WS_BORDER, 0);
    });
}

}  // namespace
