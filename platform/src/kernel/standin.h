// Internal contracts shared by the stand-in's areas. Never included by the system's code.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// The sanitizers this build runs under (1 or 0), for the few places that tell them what they
// cannot see or keep them from what is not the stand-in's fault. Compilers name them two ways.
#if defined(__SANITIZE_THREAD__)
#define STANDIN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define STANDIN_THREAD_SANITIZER 1
#endif
#endif
#ifndef STANDIN_THREAD_SANITIZER
#define STANDIN_THREAD_SANITIZER 0
#endif
#if defined(__SANITIZE_ADDRESS__)
#define STANDIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STANDIN_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef STANDIN_ADDRESS_SANITIZER
#define STANDIN_ADDRESS_SANITIZER 0
#endif

namespace standin {

// A kernel object behind a HANDLE: files, mutexes, events, threads, processes, tokens,
// snapshots. The handle table keeps each object alive while any handle names it.
class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Waits for the object to become signalled. Returns WAIT_OBJECT_0, WAIT_TIMEOUT,
    // WAIT_ABANDONED (mutexes only) or WAIT_FAILED with the last-error code set.
    // Objects that cannot be waited on keep this default.
    virtual DWORD Wait(DWORD milliseconds);
    // The descriptor a child started with bInheritHandles receives for this handle, or -1:
    // only handles made inheritable carry one.
    virtual int InheritableDescriptor() const { return -1; }
};

// Registers an object and returns a fresh handle for it (never null, never
// INVALID_HANDLE_VALUE).
HANDLE NewHandle(std::shared_ptr<KernelObject> object);

struct HandleSlot;
// The object behind a handle, held for as long as the hold lives: a handle closed meanwhile
// on another thread keeps its object until the hold ends. Empty (last error
// ERROR_INVALID_HANDLE) for an unknown or closed handle. Cheaper than LookupHandle: no
// table lock and no count of the object's references.
class HandleHold {
public:
    explicit HandleHold(HANDLE handle);
    ~HandleHold();
    HandleHold(const HandleHold&) = delete;
    HandleHold& operator=(const HandleHold&) = delete;

    explicit operator bool() const { return object_ != nullptr; }
    KernelObject* get() const { return object_; }
    KernelObject* operator->() const { return object_; }
    // The object as a T, or null when it is not one.
    template <class T>
    T* As() const {
        if (!object_) return nullptr;
        // The exact type is the common case and needs no walk of the class tree.
        if (typeid(*object_) == typeid(T)) return static_cast<T*>(object_);
        return dynamic_cast<T*>(object_);
    }
    // A reference of its own to the object, to keep it past the hold.
    std::shared_ptr<KernelObject> Shared() const;

private:
    HandleSlot* slot_ = nullptr;
    uint32_t index_ = 0;
    KernelObject* object_ = nullptr;
};

// The object behind a handle, or null (last error ERROR_INVALID_HANDLE) for an unknown one.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Forgets a handle; false when the handle was unknown.
bool ForgetHandle(HANDLE handle);
// The descriptors of every inheritable handle of the process.
std::vector<int> InheritableDescriptors();

// Path mapping: a platform path ("C:\x\y", "\tmp\a", "relative\b") to the Linux path
// it names, and a Linux path back to the platform form ("/" written as "\").
std::string ToLinuxPath(const wchar_t* path);
std::wstring FromLinuxPath(const std::string& linuxPath);
// <PLATFORM_ROOT>, the emulated machine's state folder, without trailing slash.
std::string PlatformRoot();

// UTF-8 <-> wide text for the stand-in's own dealings with Linux.
std::string ToUtf8(const std::wstring& wide);
std::wstring FromUtf8(const std::string& utf8);

// System ANSI code page <-> wide text, for the narrow calls and the framework's narrow text.
// A count of -1 takes the text up to its terminator, which the result never holds; a null or
// empty text, or one the code page cannot convert, gives an empty result.
std::wstring FromAnsi(const char* text, int bytes = -1);
std::wstring FromAnsi(const std::string& text);
std::string ToAnsi(const wchar_t* text, int chars = -1);
std::string ToAnsi(const std::wstring& text);

// The kernel id of the calling thread, asked of the kernel once per thread (and again in a
// forked child), since every mutex wait and release needs it.
uint32_t CurrentThreadId();

// The thread's last-error code from an errno value, as the platform would report it.
DWORD ErrorFromErrno(int err);

// The process ends with exitCode once `milliseconds` have passed, whatever its threads are
// doing then, unless it has ended before. On the platform a process ends as its entry returns,
// taking every other thread with it; here the toolkit's end and the run-time's exit handlers
// run first, and a thread they wait for, or that holds what they need, would keep it alive.
void EndProcessWithin(int exitCode, unsigned milliseconds);

// A gap: something the stand-in does not support. Writes one line naming the area to
// standard error and sets the last-error code to ERROR_NOT_SUPPORTED.
void Gap(const char* area, const std::string& what);

}  // namespace standin
