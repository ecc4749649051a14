// Global and local memory blocks. Local memory is the same kind of block; only the names differ,
// as on the platform, where both come from one process heap.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "kernel/standin.h"

#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157L
#endif

namespace {

struct Block {
    char* data = nullptr;
    SIZE_T size = 0;
    bool movable = false;
    unsigned locks = 0;
};

struct Heap {
    std::mutex lock;
    std::unordered_map<uintptr_t, Block> blocks;         // by handle
    std::unordered_map<uintptr_t, uintptr_t> byAddress;  // movable blocks' addresses to handles
    // Movable handles come from a range no allocation returns, so a handle is never mistaken for
    // a fixed block's address; they are never reused, so a stale handle stays invalid.
    uintptr_t nextMovable = uintptr_t(0x7ff0) << 32;
};

Heap& TheHeap() {
    static Heap* heap = new Heap;  // outlives static destructors of other areas
    return *heap;
}

constexpr UINT kKnownFlags =
    GMEM_MOVEABLE | GMEM_NOCOMPACT | GMEM_NODISCARD | GMEM_ZEROINIT | GMEM_DISCARDABLE | GMEM_SHARE;

char* NewBytes(SIZE_T n, bool zero) {
    // malloc(0) may give null: keep every fixed block a distinct address.
    char* p = static_cast<char*>(zero ? std::calloc(n ? n : 1, 1) : std::malloc(n ? n : 1));
    return p;
}

HGLOBAL Alloc(UINT flags, SIZE_T bytes) {
    if (flags & ~kKnownFlags) {
        standin::Gap("memory", "GlobalAlloc flags beyond movable, fixed and zero-initialised");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool movable = flags & GMEM_MOVEABLE;
    Block b;
    b.movable = movable;
    b.size = bytes;
    if (bytes || !movable) {
        b.data = NewBytes(bytes, flags & GMEM_ZEROINIT);
        if (!b.data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> g(h.lock);
    uintptr_t handle;
    if (movable) {
        handle = (h.nextMovable += 8);
        if (b.data) h.byAddress[reinterpret_cast<uintptr_t>(b.data)] = handle;
    } else {
        handle = reinterpret_cast<uintptr_t>(b.data);
    }
    h.blocks[handle] = b;
    return reinterpret_cast<HGLOBAL>(handle);
}

// Runs fn on the block behind a handle under the heap's lock; false (ERROR_INVALID_HANDLE) when
// there is none.
template <class F>
bool WithBlock(HGLOBAL handle, F fn) {
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> g(h.lock);
    auto it = h.blocks.find(reinterpret_cast<uintptr_t>(handle));
    if (it == h.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    fn(it->second, h);
    return true;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    return Alloc(uFlags, dwBytes);
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    if (uFlags & GMEM_MODIFY) {
        standin::Gap("memory", "GlobalReAlloc with GMEM_MODIFY");
        return nullptr;
    }
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> g(h.lock);
    auto it = h.blocks.find(reinterpret_cast<uintptr_t>(hMem));
    if (it == h.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Block b = it->second;
    // A fixed block's handle is its address: it may only move when the caller allows it, and a
    // locked movable block stays where it is, as on the platform.
    bool mayMove = b.movable ? b.locks == 0 : (uFlags & GMEM_MOVEABLE) != 0;
    if (!mayMove) {
        if (dwBytes > b.size) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        it->second.size = dwBytes;  // shrinks in place: the address stays valid
        return hMem;
    }
    char* p = static_cast<char*>(std::realloc(b.data, dwBytes ? dwBytes : 1));
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((uFlags & GMEM_ZEROINIT) && dwBytes > b.size) std::memset(p + b.size, 0, dwBytes - b.size);
    if (b.movable) {
        if (b.data) h.byAddress.erase(reinterpret_cast<uintptr_t>(b.data));
        h.byAddress[reinterpret_cast<uintptr_t>(p)] = it->first;
        it->second.data = p;
        it->second.size = dwBytes;
        return hMem;
    }
    h.blocks.erase(it);
    b.data = p;
    b.size = dwBytes;
    h.blocks[reinterpret_cast<uintptr_t>(p)] = b;
    return reinterpret_cast<HGLOBAL>(p);
}

LPVOID GlobalLock(HGLOBAL hMem) {
    LPVOID result = nullptr;
    WithBlock(hMem, [&](Block& b, Heap&) {
        if (!b.movable) {
            result = b.data;
            return;
        }
        if (!b.data) {
            SetLastError(ERROR_DISCARDED);
            return;
        }
        if (b.locks < GMEM_LOCKCOUNT) ++b.locks;
        result = b.data;
    });
    return result;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    BOOL stillLocked = FALSE;
    WithBlock(hMem, [&](Block& b, Heap&) {
        if (!b.movable || b.locks == 0) {
            SetLastError(ERROR_NOT_LOCKED);
            return;
        }
        if (--b.locks > 0)
            stillLocked = TRUE;
        else
            SetLastError(NO_ERROR);
    });
    return stillLocked;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    char* doomed = nullptr;
    bool found = WithBlock(hMem, [&](Block& b, Heap& h) {
        doomed = b.data;
        if (b.movable && b.data) h.byAddress.erase(reinterpret_cast<uintptr_t>(b.data));
        h.blocks.erase(reinterpret_cast<uintptr_t>(hMem));
    });
    if (!found) return hMem;
    std::free(doomed);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    SIZE_T size = 0;
    WithBlock(hMem, [&](Block& b, Heap&) { size = b.size; });
    return size;
}

UINT GlobalFlags(HGLOBAL hMem) {
    UINT flags = GMEM_INVALID_HANDLE;
    WithBlock(hMem, [&](Block& b, Heap&) { flags = b.movable ? b.locks : 0; });
    return flags;
}

HGLOBAL GlobalHandle(LPCVOID pMem) {
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> g(h.lock);
    uintptr_t a = reinterpret_cast<uintptr_t>(pMem);
    if (auto it = h.byAddress.find(a); it != h.byAddress.end()) return reinterpret_cast<HGLOBAL>(it->second);
    if (auto it = h.blocks.find(a); it != h.blocks.end() && !it->second.movable)
        return reinterpret_cast<HGLOBAL>(a);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    return Alloc(uFlags, uBytes);
}
HLOCAL LocalFree(HLOCAL hMem) {
    return GlobalFree(hMem);
}
LPVOID LocalLock(HLOCAL hMem) {
    return GlobalLock(hMem);
}
BOOL LocalUnlock(HLOCAL hMem) {
    return GlobalUnlock(hMem);
}
SIZE_T LocalSize(HLOCAL hMem) {
    return GlobalSize(hMem);
}
