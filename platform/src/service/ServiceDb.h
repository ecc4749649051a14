// The service database under <PLATFORM_ROOT>/services, shared by the manager's calls and the
// service side. Per service (file names use the lower-cased name as key):
//   <key>.conf    the registration (Name, DisplayName, BinaryPathName, types, DeletePending)
//   <key>.status  the last reported status with the service process's pid and start time
//   <key>.handles held (shared flock) by every open handle of the service, in any process
//   ctl-<hash>    the local socket on which the service's dispatcher takes controls
// plus journal.log (every create, delete, start and control, as the platform's event log has
// them) and .lock (serialises changes between processes).
#pragma once

#include "process/Spawn.h"

#include <winsvc.h>

#include <string>

namespace standin {
namespace svc {

std::string DbDir();
// Creates the database folder when the caller may; true when it exists afterwards.
bool EnsureDb();
// Whether the caller may change the database (root, or whoever owns a writable PLATFORM_ROOT).
bool CallerMayWrite();

// The database key of a service name; empty with ERROR_INVALID_NAME for a name the platform
// refuses (empty, longer than 256 characters, or holding "/" or "\").
std::string KeyOf(const wchar_t* name);

struct Config {
    std::wstring name;
    std::wstring displayName;
    std::wstring binaryPathName;
    DWORD serviceType = SERVICE_WIN32_OWN_PROCESS;
    DWORD startType = SERVICE_DEMAND_START;
    DWORD errorControl = SERVICE_ERROR_NORMAL;
    bool deletePending = false;
};
bool ReadConfig(const std::string& key, Config& config);
// Marks one more open handle of the service, for as long as the returned descriptor stays
// open (-1 when the marker file cannot be opened: a caller who may not create it).
int HoldHandle(const std::string& key);
// Whether any process has a handle of the service open.
bool HandlesOpen(const std::string& key);
bool WriteConfig(const std::string& key, const Config& config);
void RemoveService(const std::string& key);

struct Status {
    SERVICE_STATUS status{};
    pid_t pid = 0;
    unsigned long long startTime = 0;
    bool connected = false;
};
// The status as last written; a service without a status file is stopped.
Status ReadStatus(const std::string& key);
bool WriteStatus(const std::string& key, const Status& status);
// The status as callers see it: a service whose process has ended is stopped, and a service
// marked for deletion goes from the database once it is stopped and its last handle closed.
Status EffectiveStatus(const std::string& key);
bool ProcessAlive(pid_t pid, unsigned long long startTime);

// An exclusive lock on the database, held for the object's lifetime.
class DbLock {
public:
    DbLock();
    ~DbLock();
    bool held() const { return fd_ >= 0; }
    DbLock(const DbLock&) = delete;
    DbLock& operator=(const DbLock&) = delete;

private:
    int fd_ = -1;
};

void Journal(const std::string& what, const std::string& key, const std::string& detail = std::string());

// Short path of a service's control socket (below the 108 bytes a socket address may have,
// whatever PLATFORM_ROOT is): resolved through an open descriptor of the database folder.
class SocketPath {
public:
    explicit SocketPath(const std::string& key);
    ~SocketPath();
    const std::string& path() const { return path_; }
    bool ok() const { return dirfd_ >= 0; }

private:
    int dirfd_ = -1;
    std::string path_;
};

}  // namespace svc
}  // namespace standin
