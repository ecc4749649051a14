// The one IUnknown of the stand-in's COM objects (streams, pictures, the browser's objects):
// the count starts at 1 with the object, the last Release deletes it, and QueryInterface
// answers for IUnknown, for the interface I the object implements and for those of I's bases
// the object names in Also.
#pragma once

#include <windows.h>

#include <atomic>

namespace standin {

template <class I, class... Also>
class ComObject : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == I::Iid() || ((riid == Also::Iid()) || ...)) {
            *ppv = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }

protected:
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

}  // namespace standin
