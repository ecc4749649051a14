// Streams over global memory blocks (CreateStreamOnHGlobal).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "ole/ComObject.h"

namespace {

// The block and its size, shared by a stream and its clones; the last one frees the block
// when the stream was made with delete-on-release.
struct Storage {
    std::mutex lock;
    HGLOBAL block = nullptr;
    ULONGLONG size = 0;
    bool deleteOnRelease = false;
    ~Storage() {
        if (deleteOnRelease && block) GlobalFree(block);
    }
};

class HGlobalStream final : public standin::ComObject<IStream, ISequentialStream> {
public:
    HGlobalStream(std::shared_ptr<Storage> s, ULONGLONG pos) : m_storage(std::move(s)), m_pos(pos) {}
    HGLOBAL Block() const { return m_storage->block; }

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> g(m_storage->lock);
        ULONGLONG avail = m_pos < m_storage->size ? m_storage->size - m_pos : 0;
        ULONG n = ULONG(std::min<ULONGLONG>(avail, cb));
        if (n) {
            auto* p = static_cast<const char*>(GlobalLock(m_storage->block));
            if (!p) return STG_E_READFAULT;
            std::memcpy(pv, p + m_pos, n);
            GlobalUnlock(m_storage->block);
            m_pos += n;
        }
        if (pcbRead) *pcbRead = n;
        return S_OK;  // a short read is no error for a memory stream
    }

    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> g(m_storage->lock);
        if (m_pos + cb > m_storage->size) {
            HRESULT hr = Resize(m_pos + cb);
            if (FAILED(hr)) return hr;
        }
        if (cb) {
            auto* p = static_cast<char*>(GlobalLock(m_storage->block));
            if (!p) return STG_E_WRITEFAULT;
            std::memcpy(p + m_pos, pv, cb);
            GlobalUnlock(m_storage->block);
            m_pos += cb;
        }
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
        std::lock_guard<std::mutex> g(m_storage->lock);
        LONGLONG base;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = LONGLONG(m_pos);
                break;
            case STREAM_SEEK_END:
                base = LONGLONG(m_storage->size);
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        LONGLONG target = base + move.QuadPart;
        if (target < 0) return STG_E_INVALIDFUNCTION;
        m_pos = ULONGLONG(target);  // past the end is allowed; a write there grows the stream
        if (newPos) newPos->QuadPart = m_pos;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
        std::lock_guard<std::mutex> g(m_storage->lock);
        return Resize(size.QuadPart);
    }

    HRESULT STDMETHODCALLTYPE CopyTo(IStream* dest, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override {
        if (!dest) return STG_E_INVALIDPOINTER;
        ULONGLONG left = cb.QuadPart, read = 0, written = 0;
        char buf[8192];
        HRESULT hr = S_OK;
        while (left > 0) {
            ULONG got = 0;
            hr = Read(buf, ULONG(std::min<ULONGLONG>(left, sizeof buf)), &got);
            if (FAILED(hr) || got == 0) break;
            read += got;
            ULONG put = 0;
            hr = dest->Write(buf, got, &put);
            written += put;
            if (FAILED(hr)) break;
            left -= got;
        }
        if (pcbRead) pcbRead->QuadPart = read;
        if (pcbWritten) pcbWritten->QuadPart = written;
        return FAILED(hr) ? hr : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }  // memory has nothing to flush
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }       // nor anything to undo
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD) override {
        if (!st) return STG_E_INVALIDPOINTER;
        std::memset(st, 0, sizeof *st);
        st->type = STGTY_STREAM;
        std::lock_guard<std::mutex> g(m_storage->lock);
        st->cbSize.QuadPart = m_storage->size;
        st->grfMode = STGM_READWRITE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> g(m_storage->lock);
        *out = new HGlobalStream(m_storage, m_pos);
        return S_OK;
    }

private:
    // Under the storage's lock.
    HRESULT Resize(ULONGLONG size) {
        if (size > 0xFFFFFFFFull) return STG_E_MEDIUMFULL;
        if (size > GlobalSize(m_storage->block)) {
            HGLOBAL h = GlobalReAlloc(m_storage->block, SIZE_T(size), GMEM_MOVEABLE);
            // A fixed block may move, and then its handle changes; the stream keeps whichever
            // handle the block has now.
            if (!h) return STG_E_MEDIUMFULL;
            m_storage->block = h;
        }
        m_storage->size = size;
        return S_OK;
    }

    std::shared_ptr<Storage> m_storage;
    ULONGLONG m_pos;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
    if (!ppstm) return E_INVALIDARG;
    *ppstm = nullptr;
    auto storage = std::make_shared<Storage>();
    if (!hGlobal) {
        hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!hGlobal) return E_OUTOFMEMORY;
        storage->size = 0;
    } else {
        if (GlobalFlags(hGlobal) == GMEM_INVALID_HANDLE) return E_INVALIDARG;
        storage->size = GlobalSize(hGlobal);
    }
    storage->block = hGlobal;
    storage->deleteOnRelease = fDeleteOnRelease != FALSE;
    *ppstm = new HGlobalStream(std::move(storage), 0);
    return S_OK;
}

HRESULT GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
    if (!phglobal) return E_INVALIDARG;
    *phglobal = nullptr;
    auto* s = dynamic_cast<HGlobalStream*>(pstm);
    if (!s) return E_INVALIDARG;
    *phglobal = s->Block();
    return S_OK;
}

LPVOID CoTaskMemAlloc(SIZE_T cb) {
    return std::malloc(cb ? cb : 1);
}
void CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}
HRESULT CoInitialize(LPVOID) {
    return S_OK;
}
void CoUninitialize(void) {}
HRESULT OleInitialize(LPVOID) {
    return S_OK;
}
void OleUninitialize(void) {}
