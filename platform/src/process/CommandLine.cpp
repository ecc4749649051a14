// The platform's command-line and program-search rules.
#include "process/Spawn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cwctype>

#ifndef PLATFORM_SYSTEM_DIR
#define PLATFORM_SYSTEM_DIR ""
#endif

namespace standin {

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True when the last component of a name carries an extension ("x.exe", not "dir.d\x").
bool HasExtension(const std::wstring& name) {
    size_t slash = name.find_last_of(L"\\/");
    size_t dot = name.find_last_of(L'.');
    return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
}

bool HasFolderPart(const std::wstring& name) {
    return name.find_first_of(L"\\/") != std::wstring::npos || (name.size() >= 2 && name[1] == L':');
}

std::string ProgramFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string p(buf, static_cast<size_t>(n));
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// The name itself, then the name with ".exe" where the platform would append it.
bool TryCandidate(const std::string& base, const std::wstring& name, std::string& found) {
    if (IsRegularFile(base)) {
        found = base;
        return true;
    }
    if (!HasExtension(name) && IsRegularFile(base + ".exe")) {
        found = base + ".exe";
        return true;
    }
    return false;
}

}  // namespace

std::vector<std::wstring> SplitArguments(const std::wstring& text) {
    std::vector<std::wstring> args;
    size_t i = 0, n = text.size();
    while (true) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        std::wstring arg;
        bool quoted = false;
        while (i < n) {
            wchar_t c = text[i];
            if (!quoted && IsBlank(c)) break;
            if (c == L'\\') {
                size_t k = 0;
                while (i < n && text[i] == L'\\') ++k, ++i;
                if (i < n && text[i] == L'"') {
                    arg.append(k / 2, L'\\');
                    if (k % 2) {
                        arg.push_back(L'"');
                        ++i;
                    }
                } else {
                    arg.append(k, L'\\');
                }
            } else if (c == L'"') {
                if (quoted && i + 1 < n && text[i + 1] == L'"') {
                    arg.push_back(L'"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.push_back(c);
                ++i;
            }
        }
        args.push_back(arg);
    }
    return args;
}

bool ResolveProgramName(const std::wstring& name, bool search, ResolvedProgram& out) {
    out.asWritten = name;
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (HasFolderPart(name) || !search) {
        std::string mapped = ToLinuxPath(name.c_str());
        if (TryCandidate(mapped, name, out.path)) return true;
        // The platform tells a missing file in an existing folder from a missing folder.
        size_t slash = mapped.rfind('/');
        std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : mapped.substr(0, slash));
        struct stat st;
        bool folderExists = stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        SetLastError(folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::string file = ToUtf8(name);
    std::vector<std::string> folders;
    folders.push_back(ProgramFolder());
    if (*PLATFORM_SYSTEM_DIR) folders.push_back(PLATFORM_SYSTEM_DIR);
    if (const char* path = std::getenv("PATH")) {
        std::string p(path);
        size_t start = 0;
        while (start <= p.size()) {
            size_t colon = p.find(':', start);
            std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!dir.empty()) folders.push_back(dir);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    for (const std::string& dir : folders) {
        if (dir.empty()) continue;
        if (TryCandidate(dir + "/" + file, name, out.path)) return true;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

bool ResolveCommand(const wchar_t* applicationName, const wchar_t* commandLine, std::string& program,
                    std::vector<std::string>& argv) {
    argv.clear();
    std::wstring line = commandLine ? commandLine : L"";
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;

    if (applicationName && *applicationName) {
        // The application name is taken as it stands (no search); the command line, when given,
        // is the child's whole argument vector with its own first word as argv[0].
        ResolvedProgram rp;
        if (!ResolveProgramName(applicationName, false, rp)) return false;
        program = rp.path;
        if (!commandLine || i >= line.size()) {
            argv.push_back(ToUtf8(applicationName));
            return true;
        }
        std::wstring first;
        size_t j = i;
        if (line[j] == L'"') {
            size_t close = line.find(L'"', j + 1);
            first = line.substr(j + 1, close == std::wstring::npos ? std::wstring::npos : close - j - 1);
            j = close == std::wstring::npos ? line.size() : close + 1;
        } else {
            while (j < line.size() && !IsBlank(line[j])) first.push_back(line[j++]);
        }
        argv.push_back(ToUtf8(first));
        for (const std::wstring& a : SplitArguments(line.substr(j))) argv.push_back(ToUtf8(a));
        return true;
    }

    if (i >= line.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    ResolvedProgram rp;
    if (line[i] == L'"') {
        size_t close = line.find(L'"', i + 1);
        std::wstring name =
            line.substr(i + 1, close == std::wstring::npos ? std::wstring::npos : close - i - 1);
        if (!ResolveProgramName(name, true, rp)) return false;
        rp.rest = close == std::wstring::npos ? std::wstring() : line.substr(close + 1);
    } else {
        // An unquoted name with blanks: the platform tries each blank-cut prefix, shortest
        // first, and takes the first that names a program ("C:\Program Files\x.exe a b").
        size_t end = i;
        bool found = false;
        DWORD firstError = ERROR_FILE_NOT_FOUND;
        while (end < line.size()) {
            size_t next = end;
            while (next < line.size() && !IsBlank(line[next])) ++next;
            std::wstring name = line.substr(i, next - i);
            if (ResolveProgramName(name, true, rp)) {
                rp.rest = line.substr(next);
                found = true;
                break;
            }
            if (end == i) firstError = GetLastError();
            end = next;
            while (end < line.size() && IsBlank(line[end])) ++end;
        }
        if (!found) {
            SetLastError(firstError);
            return false;
        }
    }
    program = rp.path;
    argv.push_back(ToUtf8(rp.asWritten));
    for (const std::wstring& a : SplitArguments(rp.rest)) argv.push_back(ToUtf8(a));
    return true;
}

}  // namespace standin
