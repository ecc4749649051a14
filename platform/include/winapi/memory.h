// Global and local memory blocks: GlobalAlloc and friends, LocalAlloc and LocalFree.
//
// A fixed block's handle is its address; a movable block's handle is a value of its own
// that GlobalLock turns into the address while it is locked. Blocks are usable from any thread.
#pragma once
#include "winapi/basetypes.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE GMEM_SHARE
#define GMEM_INVALID_HANDLE 0x8000
#define GMEM_LOCKCOUNT 0x00FF
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

// A new block of dwBytes (0 is allowed for movable blocks); null with
// ERROR_NOT_ENOUGH_MEMORY, or ERROR_INVALID_PARAMETER for flags the stand-in does not know.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Changes a block's size (GMEM_MOVEABLE lets a fixed block move) or, with GMEM_MODIFY, nothing
// the stand-in tracks; returns the block's handle or null.
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// The block's first byte; increments a movable block's lock count. Null for a freed, unknown
// or empty movable block (ERROR_INVALID_HANDLE, ERROR_DISCARDED).
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while the block stays locked; FALSE with NO_ERROR once unlocked, with
// ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL hMem);
// Null on success; the handle itself with ERROR_INVALID_HANDLE on failure.
HGLOBAL GlobalFree(HGLOBAL hMem);
// The block's size in bytes; 0 with ERROR_INVALID_HANDLE for an unknown handle.
SIZE_T GlobalSize(HGLOBAL hMem);
// The lock count in the low byte; GMEM_INVALID_HANDLE for an unknown handle.
UINT GlobalFlags(HGLOBAL hMem);
// The handle of a block from its address (the address itself for fixed blocks).
HGLOBAL GlobalHandle(LPCVOID pMem);

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Null on success; the handle with ERROR_INVALID_HANDLE on failure.
HLOCAL LocalFree(HLOCAL hMem);
LPVOID LocalLock(HLOCAL hMem);
BOOL LocalUnlock(HLOCAL hMem);
SIZE_T LocalSize(HLOCAL hMem);
