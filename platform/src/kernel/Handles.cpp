// The handle table: kernel objects behind their handles, and which of them children inherit.
#include "kernel/standin.h"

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

}  // namespace standin
