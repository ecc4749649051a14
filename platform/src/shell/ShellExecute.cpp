// ShellExecuteW: programs only; the stand-in has no file associations.
#include "process/Spawn.h"

#include <shellapi.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>

using namespace standin;

namespace {

HINSTANCE Result(INT_PTR code) {
    return reinterpret_cast<HINSTANCE>(code);
}

HINSTANCE Fail(DWORD error) {
    SetLastError(error);
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return Result(SE_ERR_FNF);
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
            return Result(SE_ERR_PNF);
        case ERROR_ACCESS_DENIED:
            return Result(SE_ERR_ACCESSDENIED);
        case ERROR_NOT_ENOUGH_MEMORY:
            return Result(SE_ERR_OOM);
        default:
            return Result(SE_ERR_NOASSOC);
    }
}

bool IsOpenVerb(LPCWSTR verb) {
    if (!verb || !*verb) return true;
    std::wstring v(verb);
    for (wchar_t& c : v) c = static_cast<wchar_t>(std::towlower(c));
    return v == L"open";
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT nShowCmd) {
    if (!lpFile || !*lpFile) return Fail(ERROR_FILE_NOT_FOUND);
    if (!IsOpenVerb(lpOperation)) {
        Gap("shell", "ShellExecute verb other than \"open\"");
        return Fail(ERROR_NO_ASSOCIATION);
    }
    ResolvedProgram program;
    if (!ResolveProgramName(lpFile, true, program)) return Fail(GetLastError());
    if (!IsProgramFile(program.path)) {
        // A document would be opened by its associated program; there are none here.
        Gap("shell", "opening a file that is no program: " + program.path);
        return Fail(ERROR_NO_ASSOCIATION);
    }
    SpawnRequest r;
    r.program = program.path;
    r.argv.push_back(ToUtf8(lpFile));
    if (lpParameters)
        for (const std::wstring& a : SplitArguments(lpParameters)) r.argv.push_back(ToUtf8(a));
    r.env = CallerEnvironment();
    SetEnvironmentValue(r.env, kShowWindowVariable, std::to_string(nShowCmd));
    if (lpDirectory && *lpDirectory) {
        r.cwd = ToLinuxPath(lpDirectory);
        struct stat st;
        if (stat(r.cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
    }
    r.newSession = true;
    r.detached = true;
    r.nullStdio = true;
    int err = 0;
    if (Spawn(r, &err) < 0) return Fail(err == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ErrorFromErrno(err));
    SetLastError(ERROR_SUCCESS);
    return Result(42);
}
