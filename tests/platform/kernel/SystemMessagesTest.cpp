// The system's message texts (FormatMessageW) for the codes the programs meet.
#include <olectl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

TEST(SystemMessages, KnowsTheTextsTheSystemMeetsAndFailsForOthers) {
    struct Row {
        DWORD code;
        const wchar_t* text;  // null: the system has none
    };
    const Row rows[] = {
        {DWORD(DISP_E_UNKNOWNNAME), L"Unknown name.\r\n"},
        {DWORD(DISP_E_EXCEPTION), L"Exception occurred.\r\n"},
        {DWORD(E_FAIL), L"Unspecified error\r\n"},
        {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified.\r\n"},
        {DWORD(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), L"Access is denied.\r\n"},
        {DWORD(CTL_E_INVALIDPICTURE), nullptr},
        {0x2000FFFFu, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        LPWSTR text = nullptr;
        DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, r.code,
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT),
                                 reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        if (!r.text) {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::wstring(text), r.text);
        EXPECT_EQ(n, std::wstring(r.text).size());
        EXPECT_EQ(LocalFree(text), nullptr);
    }
    wchar_t small[5];
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, DWORD(E_FAIL), 0, small, 5, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}
