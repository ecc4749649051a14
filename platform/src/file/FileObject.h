// The kernel object behind a file handle and the file area's shared helpers.
#pragma once

#include "kernel/standin.h"

#include <string>

namespace standin {

class FileObject : public KernelObject {
public:
    FileObject(int fd, int lockFd, DWORD access, std::string path, bool inheritable = false)
        : m_fd(fd), m_lockFd(lockFd), m_access(access), m_path(std::move(path)), m_inheritable(inheritable) {}
    ~FileObject() override;
    int Fd() const { return m_fd; }
    DWORD Access() const { return m_access; }
    const std::string& Path() const { return m_path; }
    // The child gets the descriptor that holds the sharing markers, so the file's sharing
    // holds for as long as the child keeps it, as an inherited handle does.
    int InheritableDescriptor() const override {
        return m_inheritable ? (m_lockFd >= 0 ? m_lockFd : m_fd) : -1;
    }

private:
    int m_fd;
    int m_lockFd;  // holds the sharing markers; -1 when m_fd does it
    DWORD m_access;
    std::string m_path;
    bool m_inheritable;
};

// The Linux path for a platform path (ToLinuxPath, which also makes sure drive C exists).
std::string MapPath(const wchar_t* platformPath);

// The last-error code for a failed open or stat of linuxPath: ERROR_PATH_NOT_FOUND when a
// folder on the way is missing, else the errno's code.
DWORD ErrorForMissing(int err, const std::string& linuxPath);

// FILETIME from a Linux time stamp.
FILETIME ToFileTime(const struct timespec& ts);

}  // namespace standin
