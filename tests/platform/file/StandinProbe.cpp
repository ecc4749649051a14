// A second process for the file and text tests: it does one stand-in call, reports the
// result on standard output and, where asked, waits for a line on standard input.
//   probe hold PATH ACCESS SHARE DISPOSITION   open and keep the handle until stdin ends
//   probe module                               print the module path after one stdin line
//   probe acp                                  print GetACP, the ANSI bytes of "更新é" and,
//                                              after "/", its bytes in code page 936
//   probe increment PATH N                     N times: open exclusively, add 1 to the
//                                              decimal number in the file, close
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "hold") == 0) {
        std::wstring path(argv[2], argv[2] + std::strlen(argv[2]));
        HANDLE h = CreateFileW(path.c_str(), static_cast<DWORD>(std::strtoul(argv[3], nullptr, 0)),
                               static_cast<DWORD>(std::strtoul(argv[4], nullptr, 0)), nullptr,
                               static_cast<DWORD>(std::strtoul(argv[5], nullptr, 0)), FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE)
            std::printf("error %u\n", static_cast<unsigned>(GetLastError()));
        else
            std::printf("open\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "module") == 0) {
        std::printf("ready\n");
        std::fflush(stdout);
        while (std::getchar() != '\n') {
        }
        wchar_t path[MAX_PATH];
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::string utf8;
        for (DWORD i = 0; i < n; ++i) utf8 += path[i] < 0x80 ? static_cast<char>(path[i]) : '?';
        std::printf("%s\n", utf8.c_str());
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "acp") == 0) {
        std::printf("%u", GetACP());
        for (UINT codePage : {static_cast<UINT>(CP_ACP), 936u}) {
            char bytes[16] = {};
            int n =
                WideCharToMultiByte(codePage, 0, L"更新\u00E9", -1, bytes, sizeof bytes, nullptr, nullptr);
            if (codePage != CP_ACP) std::printf(" /");
            for (int i = 0; i + 1 < n; ++i) std::printf(" %02X", static_cast<unsigned char>(bytes[i]));
        }
        std::printf("\n");
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "increment") == 0) {
        std::wstring path(argv[2], argv[2] + std::strlen(argv[2]));
        int times = std::atoi(argv[3]), refused = 0;
        for (int i = 0; i < times;) {
            HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                if (GetLastError() != ERROR_SHARING_VIOLATION) return 3;
                ++refused;
                continue;
            }
            char buf[32] = {};
            DWORD n = 0;
            ReadFile(h, buf, sizeof buf - 1, &n, nullptr);
            std::string next = std::to_string(std::atoi(buf) + 1);
            SetFilePointer(h, 0, nullptr, FILE_BEGIN);
            WriteFile(h, next.data(), static_cast<DWORD>(next.size()), &n, nullptr);
            CloseHandle(h);
            ++i;
        }
        std::printf("done %d\n", refused);
        return 0;
    }
    std::fprintf(stderr, "usage: probe hold|module|acp|increment ...\n");
    return 2;
}
