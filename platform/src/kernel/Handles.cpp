#include "kernel/standin.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace standin {

DWORD KernelObject::Wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

namespace {
// Handle values look like the platform's (small multiples of 4) and are never reused while
// the process lives, so a stale handle is reported as invalid instead of naming a new object.
struct HandleTable {
    std::mutex lock;
    uintptr_t next = 4;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
};
HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // outlives static destructors of other areas
    return *table;
}
}  // namespace

HANDLE NewHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    HandleTable& t = Table();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it != t.objects.end()) return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::vector<int> InheritableDescriptors() {
    std::vector<int> fds;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    for (const auto& entry : t.objects) {
        int fd = entry.second->InheritableDescriptor();
        if (fd >= 0) fds.push_back(fd);
    }
    return fds;
}

bool ForgetHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> doomed;  // destroyed outside the table's lock
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) return false;
    doomed = std::move(it->second);
    t.objects.erase(it);
    return true;
}

DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EBUSY:
            return ERROR_BUSY;
        case ETIMEDOUT:
            return ERROR_TIMEOUT;
        case ESRCH:
            return ERROR_INVALID_PARAMETER;
        case ENOEXEC:
            return ERROR_BAD_FORMAT;
        default:
            return ERROR_INVALID_FUNCTION;
    }
}

void Gap(const char* area, const std::string& what) {
    std::fprintf(stderr, "stand-in %s: not supported: %s\n", area, what.c_str());
    SetLastError(ERROR_NOT_SUPPORTED);
}

}  // namespace standin
