// Mutexes. A named mutex lives in a small shared file under <PLATFORM_ROOT>/sync, so every
// process of the emulated machine that opens the name maps the same robust, process-shared
// pthread mutex: the kernel hands it to the next waiter when its holder dies, which is what
// the platform reports as WAIT_ABANDONED. The folder is open to every user, as "Global\"
// names are on the platform.
#include "kernel/standin.h"

#include <pthread.h>
#if STANDIN_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {
namespace {

constexpr uint32_t kMagic = 0x5854554d;  // "MUTX"
constexpr uint32_t kLayout = 3;

// Only the lock word is shared. Thread ids mean nothing across PID namespaces and come back
// after a thread ends, so the platform's ownership (which thread, how many times) is kept by
// each process for itself, under serials that no other thread ever gets.
struct SharedMutex {
    uint32_t magic;
    uint32_t layout;
    pthread_mutex_t mutex;
    uint32_t nameLength;  // bytes of the UTF-8 name that follows the header
};

// This process's view of one mutex: the serial of its thread that owns it (0: none of
// ours) and how many times that thread has taken it. Only the owner writes them, so a
// thread that reads its own serial there owns the mutex.
struct Ownership {
    std::atomic<uint64_t> owner{0};
    uint32_t count = 0;
};

uint64_t ThreadSerial() {
    static std::atomic<uint64_t> next{1};
    thread_local const uint64_t self = next.fetch_add(1);
    return self;
}

void InitMutex(pthread_mutex_t* m, bool shared) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (shared) pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
}

uint64_t Fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool MakeFolders(const std::string& path) {
    std::string built;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        built = path.substr(0, pos);
        if (built.empty()) continue;
        if (mkdir(built.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The names' folder is every user's, as /tmp is: anyone may add a name, no one may remove
// another user's files. Its creator (or root) opens it up when it is not yet.
bool MakeSyncFolder(const std::string& folder) {
    if (!MakeFolders(folder)) return false;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return false;
    if ((st.st_mode & 07777) != 01777 && (st.st_uid == geteuid() || geteuid() == 0))
        chmod(folder.c_str(), 01777);
    return true;
}

// Opens a file of the folder that any user may read and write, creating it when missing.
// An existing file is opened without O_CREAT, which a sticky folder may refuse for files
// of other users.
int OpenShared(const std::string& path, bool create) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT || !create) return fd;
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fchmod(fd, 0666);  // whatever the creator's umask
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// A mapped named mutex. Mappings and their files stay open until the process ends: a
// thread may still hold the lock after its last handle is closed, and the kernel must
// find the lock word mapped when that thread dies to pass the mutex on.
struct NamedMapping {
    int fd = -1;
    SharedMutex* shared = nullptr;
    Ownership* ownership = nullptr;
};

struct NamedRegistry {
    std::mutex lock;
    std::map<std::string, NamedMapping> byName;
};
NamedRegistry& Registry() {
    static NamedRegistry* r = new NamedRegistry;
    return *r;
}

// Serialises creation and opening of named mutexes across processes: whoever holds this
// lock decides whether a name's file is in use (someone holds a shared lock on it) or
// may be laid out afresh.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) {
        fd_ = OpenShared(folder + "/.lock", true);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

enum class OpenResult { Created, Existed, Failed };

bool CarriesName(const SharedMutex* sm, const std::string& name) {
    return sm->magic == kMagic && sm->layout == kLayout && sm->nameLength == name.size() &&
           std::memcmp(reinterpret_cast<const char*>(sm + 1), name.data(), name.size()) == 0;
}

// Finds or makes the mapping of a name. A name that no process has open is laid out
// afresh, as on the platform where the last closed handle destroys it. Sets the
// last-error code on failure.
OpenResult MapNamed(const std::string& name, NamedMapping* out) {
    NamedRegistry& reg = Registry();
    std::lock_guard<std::mutex> g(reg.lock);
    auto known = reg.byName.find(name);
    if (known != reg.byName.end()) {
        *out = known->second;
        return OpenResult::Existed;
    }

    std::string folder = PlatformRoot() + "/sync";
    if (!MakeSyncFolder(folder)) {
        SetLastError(ErrorFromErrno(errno));
        return OpenResult::Failed;
    }
    FolderLock folderLock(folder);
    if (!folderLock.ok()) {
        SetLastError(ErrorFromErrno(errno));
        return OpenResult::Failed;
    }

    const size_t size = sizeof(SharedMutex) + name.size();
    char base[32];
    std::snprintf(base, sizeof base, "mutex-%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    auto slotPath = [&](int probe) {
        return folder + "/" + base + (probe ? "-" + std::to_string(probe) : "");
    };

    // Names that share a hash take consecutive slots; slot files are never removed, so the
    // first missing slot ends the search. A slot no process holds open is free for reuse.
    int freeFd = -1;
    int probe = 0;
    for (; probe < 64; ++probe) {
        int fd = OpenShared(slotPath(probe), false);
        if (fd < 0) {
            if (errno == ENOENT) break;
            SetLastError(ErrorFromErrno(errno));
            if (freeFd >= 0) close(freeFd);
            return OpenResult::Failed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (freeFd < 0)
                freeFd = fd;
            else
                close(fd);
            continue;
        }
        struct stat st;
        if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == size) {
            void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED) {
                auto* sm = static_cast<SharedMutex*>(p);
                if (CarriesName(sm, name)) {
                    flock(fd, LOCK_SH);  // marks the name in use while this process lives
                    if (freeFd >= 0) close(freeFd);
                    *out = reg.byName[name] = NamedMapping{fd, sm, new Ownership};
                    return OpenResult::Existed;
                }
                munmap(p, size);
            }
        }
        close(fd);
    }
    int fd = freeFd;
    if (fd < 0) {
        if (probe == 64) {
            Gap("sync", "too many mutex names share one hash: " + name);
            return OpenResult::Failed;
        }
        fd = OpenShared(slotPath(probe), true);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
            SetLastError(ErrorFromErrno(errno));
            if (fd >= 0) close(fd);
            return OpenResult::Failed;
        }
    }
    void* p = MAP_FAILED;
    if (ftruncate(fd, 0) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0)
        p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        SetLastError(ErrorFromErrno(errno));
        close(fd);
        return OpenResult::Failed;
    }
    auto* sm = static_cast<SharedMutex*>(p);
    InitMutex(&sm->mutex, true);
    sm->nameLength = static_cast<uint32_t>(name.size());
    std::memcpy(reinterpret_cast<char*>(sm + 1), name.data(), name.size());
    sm->layout = kLayout;
    sm->magic = kMagic;
    flock(fd, LOCK_SH);  // marks the name in use while this process lives
    *out = reg.byName[name] = NamedMapping{fd, sm, new Ownership};
    return OpenResult::Created;
}

// The locks the programs share are held for a moment (a log line's write); a waiter that
// tries again for about as long costs far less than one put to sleep and woken each time.
int SpinThenLock(pthread_mutex_t* mutex) {
    for (int attempt = 0; attempt < 256; ++attempt) {
        int rc = pthread_mutex_trylock(mutex);
        if (rc != EBUSY) return rc;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return pthread_mutex_lock(mutex);
}

// The thread sanitizer knows pthread_mutex_timedlock but not its monotonic sibling; it is
// told of the lock taken so that the release does not look like someone else's.
int ClockLock(pthread_mutex_t* m, const timespec& deadline) {
#if STANDIN_THREAD_SANITIZER
    __tsan_mutex_pre_lock(m, __tsan_mutex_try_lock);
#endif
    int rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline);
#if STANDIN_THREAD_SANITIZER
    bool taken = rc == 0 || rc == EOWNERDEAD;
    __tsan_mutex_post_lock(m, __tsan_mutex_try_lock | (taken ? 0 : __tsan_mutex_try_lock_failed), 0);
#endif
    return rc;
}

class MutexObject : public KernelObject {
public:
    MutexObject(pthread_mutex_t* m, Ownership* o) : m_(m), own_(o) {}

    DWORD Wait(DWORD milliseconds) override {
        const uint64_t self = ThreadSerial();
        if (own_->owner.load(std::memory_order_relaxed) == self) {
            ++own_->count;  // the platform's mutexes are recursive for their owner
            return WAIT_OBJECT_0;
        }
        int rc;
        if (milliseconds == INFINITE) {
            rc = SpinThenLock(m_);
        } else if (milliseconds == 0) {
            rc = pthread_mutex_trylock(m_);
            if (rc == EBUSY) rc = ETIMEDOUT;
        } else {
            // A time-out is a span: the wall clock may be set meanwhile, the monotonic one not.
            timespec deadline;
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += milliseconds / 1000;
            deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
            if (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_sec += 1;
                deadline.tv_nsec -= 1000000000L;
            }
            rc = ClockLock(m_, deadline);
        }
        switch (rc) {
            case 0:
                Own(self);
                return WAIT_OBJECT_0;
            case ETIMEDOUT:
                return WAIT_TIMEOUT;
            case EOWNERDEAD:
                // The caller owns it now; the state it guarded is the caller's to judge.
                pthread_mutex_consistent(m_);
                Own(self);
                return WAIT_ABANDONED;
            default:
                SetLastError(ErrorFromErrno(rc));
                return WAIT_FAILED;
        }
    }

    bool Release() {
        if (own_->owner.load(std::memory_order_relaxed) != ThreadSerial()) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        if (--own_->count > 0) return true;
        own_->owner.store(0, std::memory_order_relaxed);
        int rc = pthread_mutex_unlock(m_);
        if (rc == 0) return true;
        SetLastError(ErrorFromErrno(rc));
        return false;
    }

private:
    void Own(uint64_t self) {
        own_->owner.store(self, std::memory_order_relaxed);
        own_->count = 1;
    }

    pthread_mutex_t* m_;
    Ownership* own_;
};

// An unnamed mutex owns its state; it is private to this process.
class LocalMutexObject : public MutexObject {
public:
    LocalMutexObject() : MutexObject(&storage_, &ownership_) { InitMutex(&storage_, false); }
    ~LocalMutexObject() override { pthread_mutex_destroy(&storage_); }

private:
    pthread_mutex_t storage_;
    Ownership ownership_;
};

bool ValidName(LPCWSTR name, std::string* utf8) {
    *utf8 = ToUtf8(name);
    if (utf8->empty() || wcslen(name) > MAX_PATH * 4) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return true;
}

}  // namespace
}  // namespace standin

using namespace standin;

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
    std::shared_ptr<MutexObject> object;
    DWORD outcome = ERROR_SUCCESS;
    if (lpName == nullptr || *lpName == L'\0') {
        object = std::make_shared<LocalMutexObject>();
    } else {
        std::string name;
        if (!ValidName(lpName, &name)) return nullptr;
        NamedMapping named;
        switch (MapNamed(name, &named)) {
            case OpenResult::Created:
                break;
            case OpenResult::Existed:
                outcome = ERROR_ALREADY_EXISTS;
                bInitialOwner = FALSE;  // the creator decided the initial owner
                break;
            default:
                return nullptr;
        }
        object = std::make_shared<MutexObject>(&named.shared->mutex, named.ownership);
    }
    if (bInitialOwner) object->Wait(INFINITE);
    HANDLE h = NewHandle(object);
    SetLastError(outcome);
    return h;
}

BOOL ReleaseMutex(HANDLE hMutex) {
    HandleHold hold(hMutex);
    MutexObject* object = hold.As<MutexObject>();
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->Release() ? TRUE : FALSE;
}
