// The service database's files (see ServiceDb.h): a service's registration, status and open handles, and the
// journal.
#include "service/ServiceDb.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cwctype>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace standin {
namespace svc {

namespace {

std::string PathOf(const std::string& key, const char* suffix) {
    return DbDir() + "/" + key + suffix;
}

std::map<std::string, std::string> ReadPairs(const std::string& path, bool* exists) {
    std::map<std::string, std::string> pairs;
    std::ifstream in(path);
    *exists = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) pairs[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return pairs;
}

// Readers never see a half-written file: each file is written beside and renamed into place.
bool WritePairs(const std::string& path, const std::map<std::string, std::string>& pairs) {
    std::ostringstream text;
    for (const auto& p : pairs) text << p.first << '=' << p.second << '\n';
    std::ostringstream tmpName;
    tmpName << path << ".tmp." << getpid() << '.' << std::this_thread::get_id();
    std::string tmp = tmpName.str();
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    std::string data = text.str();
    bool ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    SetLastError(ErrorFromErrno(errno));
    unlink(tmp.c_str());
    return false;
}

DWORD Number(const std::map<std::string, std::string>& pairs, const char* name, DWORD fallback = 0) {
    auto it = pairs.find(name);
    if (it == pairs.end()) return fallback;
    try {
        return static_cast<DWORD>(std::stoul(it->second));
    } catch (...) {
        return fallback;
    }
}

std::string Text(const std::map<std::string, std::string>& pairs, const char* name) {
    auto it = pairs.find(name);
    return it == pairs.end() ? std::string() : it->second;
}

// Values are one line each; a newline inside would start a forged entry.
std::string OneLine(const std::wstring& value) {
    std::string s = ToUtf8(value);
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

std::string DbDir() {
    return PlatformRoot() + "/services";
}

bool EnsureDb() {
    std::string dir = DbDir();
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string root = PlatformRoot();
    // Create the root's missing folders one by one; failing is fine for callers who may not.
    for (size_t pos = 1; pos <= root.size(); ++pos) {
        if (pos == root.size() || root[pos] == '/') mkdir(root.substr(0, pos).c_str(), 0755);
    }
    mkdir(dir.c_str(), 0755);
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CallerMayWrite() {
    if (!EnsureDb()) return false;
    return faccessat(AT_FDCWD, DbDir().c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string KeyOf(const wchar_t* name) {
    std::wstring n = name ? name : L"";
    if (n.empty() || n.size() > 256 || n.find_first_of(L"\\/") != std::wstring::npos || n == L"." ||
        n == L"..") {
        SetLastError(ERROR_INVALID_NAME);
        return std::string();
    }
    for (wchar_t& c : n) c = static_cast<wchar_t>(std::towlower(c));
    return ToUtf8(n);
}

bool ReadConfig(const std::string& key, Config& c) {
    bool exists;
    auto p = ReadPairs(PathOf(key, ".conf"), &exists);
    if (!exists) return false;
    c.name = FromUtf8(Text(p, "Name"));
    c.displayName = FromUtf8(Text(p, "DisplayName"));
    c.binaryPathName = FromUtf8(Text(p, "BinaryPathName"));
    c.serviceType = Number(p, "Type", SERVICE_WIN32_OWN_PROCESS);
    c.startType = Number(p, "StartType", SERVICE_DEMAND_START);
    c.errorControl = Number(p, "ErrorControl", SERVICE_ERROR_NORMAL);
    c.deletePending = Number(p, "DeletePending") != 0;
    return true;
}

bool WriteConfig(const std::string& key, const Config& c) {
    std::map<std::string, std::string> p;
    p["Name"] = OneLine(c.name);
    p["DisplayName"] = OneLine(c.displayName);
    p["BinaryPathName"] = OneLine(c.binaryPathName);
    p["Type"] = std::to_string(c.serviceType);
    p["StartType"] = std::to_string(c.startType);
    p["ErrorControl"] = std::to_string(c.errorControl);
    p["DeletePending"] = c.deletePending ? "1" : "0";
    return WritePairs(PathOf(key, ".conf"), p);
}

void RemoveService(const std::string& key) {
    unlink(PathOf(key, ".conf").c_str());
    unlink(PathOf(key, ".status").c_str());
    unlink(PathOf(key, ".handles").c_str());
}

int HoldHandle(const std::string& key) {
    std::string path = PathOf(key, ".handles");
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    return fd;
}

bool HandlesOpen(const std::string& key) {
    int fd = open(PathOf(key, ".handles").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Any handle's shared lock, this process's own included, keeps the exclusive one out.
    bool open = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return open;
}

Status ReadStatus(const std::string& key) {
    Status s;
    bool exists;
    auto p = ReadPairs(PathOf(key, ".status"), &exists);
    s.status.dwServiceType = Number(p, "Type", SERVICE_WIN32_OWN_PROCESS);
    s.status.dwCurrentState = exists ? Number(p, "State", SERVICE_STOPPED) : SERVICE_STOPPED;
    s.status.dwControlsAccepted = Number(p, "ControlsAccepted");
    s.status.dwWin32ExitCode = Number(p, "Win32ExitCode");
    s.status.dwServiceSpecificExitCode = Number(p, "SpecificExitCode");
    s.status.dwCheckPoint = Number(p, "CheckPoint");
    s.status.dwWaitHint = Number(p, "WaitHint");
    s.pid = static_cast<pid_t>(Number(p, "Pid"));
    try {
        s.startTime = std::stoull(Text(p, "StartTime"));
    } catch (...) {
        s.startTime = 0;
    }
    s.connected = Number(p, "Connected") != 0;
    return s;
}

bool WriteStatus(const std::string& key, const Status& s) {
    std::map<std::string, std::string> p;
    p["Type"] = std::to_string(s.status.dwServiceType);
    p["State"] = std::to_string(s.status.dwCurrentState);
    p["ControlsAccepted"] = std::to_string(s.status.dwControlsAccepted);
    p["Win32ExitCode"] = std::to_string(s.status.dwWin32ExitCode);
    p["SpecificExitCode"] = std::to_string(s.status.dwServiceSpecificExitCode);
    p["CheckPoint"] = std::to_string(s.status.dwCheckPoint);
    p["WaitHint"] = std::to_string(s.status.dwWaitHint);
    p["Pid"] = std::to_string(s.pid);
    p["StartTime"] = std::to_string(s.startTime);
    p["Connected"] = s.connected ? "1" : "0";
    return WritePairs(PathOf(key, ".status"), p);
}

bool ProcessAlive(pid_t pid, unsigned long long startTime) {
    if (pid <= 0) return false;
    unsigned long long actual = 0;
    char state = '?';
    // The start time tells the service's process from a later one that got the same pid.
    if (!ReadProcessStat(pid, &actual, &state)) return false;
    return actual == startTime && state != 'Z' && state != 'X';
}

Status EffectiveStatus(const std::string& key) {
    Status s = ReadStatus(key);
    if (s.status.dwCurrentState != SERVICE_STOPPED && !ProcessAlive(s.pid, s.startTime)) {
        // The process ended without reporting: the service is stopped, as after a crash.
        s.status.dwCurrentState = SERVICE_STOPPED;
        s.status.dwControlsAccepted = 0;
        s.status.dwCheckPoint = 0;
        s.status.dwWaitHint = 0;
        if (s.status.dwWin32ExitCode == 0) s.status.dwWin32ExitCode = ERROR_PROCESS_ABORTED;
        s.connected = false;
        if (CallerMayWrite()) {
            DbLock lock;
            Status again = ReadStatus(key);
            if (again.pid == s.pid && again.startTime == s.startTime) WriteStatus(key, s);
        }
    }
    if (s.status.dwCurrentState == SERVICE_STOPPED) {
        Config c;
        if (ReadConfig(key, c) && c.deletePending && CallerMayWrite()) {
            DbLock lock;
            if (!HandlesOpen(key)) RemoveService(key);
        }
        s.pid = 0;
    }
    return s;
}

// flock() locks conflict between two descriptors of one process too, so nested users in this
// process share one descriptor and a recursive mutex keeps this process's threads in turn.
namespace {
std::recursive_mutex g_lockMutex;
int g_lockDepth = 0;
int g_lockFd = -1;
}  // namespace

DbLock::DbLock() {
    g_lockMutex.lock();
    if (g_lockDepth++ == 0) {
        g_lockFd = open((DbDir() + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (g_lockFd >= 0) {
            while (flock(g_lockFd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    fd_ = g_lockFd;
}

DbLock::~DbLock() {
    if (--g_lockDepth == 0 && g_lockFd >= 0) {
        close(g_lockFd);
        g_lockFd = -1;
    }
    g_lockMutex.unlock();
}

void Journal(const std::string& what, const std::string& key, const std::string& detail) {
    int fd = open((DbDir() + "/journal.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char when[32];
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    std::string line = std::string(when) + " " + std::to_string(getpid()) + " " + what + " " + key;
    if (!detail.empty()) line += " " + detail;
    line += "\n";
    ssize_t ignored = write(fd, line.data(), line.size());  // one write: lines of processes stay whole
    (void)ignored;
    close(fd);
}

SocketPath::SocketPath(const std::string& key) {
    dirfd_ = open(DbDir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "ctl-%016llx", static_cast<unsigned long long>(h));
    path_ = "/proc/self/fd/" + std::to_string(dirfd_) + "/" + name;
}

SocketPath::~SocketPath() {
    if (dirfd_ >= 0) close(dirfd_);
}

}  // namespace svc
}  // namespace standin
