// Sharing modes among every handle of every stand-in process, kept as open-file-description
// locks on marker bytes of the file itself: they vanish with the handle or its process, and
// need no folder of their own.
#pragma once

#include <windows.h>

namespace standin {

enum ShareBits : unsigned { kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };

// The access bits (kShare* values) a CreateFileW access mask asks for.
unsigned AccessBitsOf(DWORD desiredAccess);

// Takes the markers of an open with the given access and share bits on lockFd (a readable
// descriptor of the file), then checks them against every other open. Returns false, with
// the markers released, when the open conflicts with one of them.
bool ClaimShare(int lockFd, unsigned access, unsigned share);

// True when another open of the file behind fd refuses the given access (kShare* bits)
// to newcomers, e.g. kShareDelete for deleting the file.
bool AccessRefused(int fd, unsigned access);

}  // namespace standin
