// The template library's COM helpers: CComPtr, CComQIPtr, CComBSTR, CComVariant, AtlThrow.
#pragma once
#include <windows.h>

#include <utility>

// Raises the framework's exception for a failure: CMemoryException for E_OUTOFMEMORY, a
// COleException carrying hr for anything else (the behaviour of the library in a framework
// program).
[[noreturn]] void AtlThrow(HRESULT hr);

// A counted reference: AddRef on taking a pointer, Release on letting it go.
template <class T>
class CComPtr {
public:
    T* p = nullptr;
    CComPtr() = default;
    CComPtr(T* lp) : p(lp) {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& o) : CComPtr(o.p) {}
    CComPtr(CComPtr&& o) noexcept : p(o.p) { o.p = nullptr; }
    ~CComPtr() { Release(); }
    CComPtr& operator=(T* lp) {
        if (lp != p) {
            if (lp) lp->AddRef();
            T* old = p;
            p = lp;
            if (old) old->Release();
        }
        return *this;
    }
    CComPtr& operator=(const CComPtr& o) { return *this = o.p; }
    CComPtr& operator=(CComPtr&& o) noexcept {
        if (this != &o) {
            Release();
            p = o.p;
            o.p = nullptr;
        }
        return *this;
    }
    operator T*() const { return p; }
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
    // For out-parameters: the pointer must be empty, as the library asserts.
    T** operator&() { return &p; }
    bool operator!() const { return p == nullptr; }
    bool operator==(T* o) const { return p == o; }
    bool operator!=(T* o) const { return p != o; }
    void Release() {
        T* old = p;
        p = nullptr;
        if (old) old->Release();
    }
    void Attach(T* p2) {
        if (p) p->Release();
        p = p2;
    }
    T* Detach() {
        T* old = p;
        p = nullptr;
        return old;
    }
    HRESULT CopyTo(T** ppT) {
        if (!ppT) return E_POINTER;
        *ppT = p;
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) const {
        if (!pp) return E_POINTER;
        if (!p) return E_POINTER;
        return p->QueryInterface(Q::Iid(), reinterpret_cast<void**>(pp));
    }
    bool IsEqualObject(IUnknown* other) {
        if (!p && !other) return true;
        if (!p || !other) return false;
        CComPtr<IUnknown> a, b;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a.p));
        other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b.p));
        return a.p == b.p;
    }
};

// A counted reference that queries for its interface when it takes any other.
template <class T>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() = default;
    CComQIPtr(T* lp) : CComPtr<T>(lp) {}
    CComQIPtr(IUnknown* lp) {
        if (lp) lp->QueryInterface(T::Iid(), reinterpret_cast<void**>(&this->p));
    }
    CComQIPtr& operator=(T* lp) {
        CComPtr<T>::operator=(lp);
        return *this;
    }
    CComQIPtr& operator=(IUnknown* lp) {
        this->Release();
        if (lp) lp->QueryInterface(T::Iid(), reinterpret_cast<void**>(&this->p));
        return *this;
    }
};

// An owned BSTR; construction from text throws the framework's memory exception when the copy
// cannot be made.
class CComBSTR {
public:
    BSTR m_str = nullptr;
    CComBSTR() = default;
    CComBSTR(LPCOLESTR src) {
        if (src) {
            m_str = ::SysAllocString(src);
            if (!m_str) AtlThrow(E_OUTOFMEMORY);
        }
    }
    CComBSTR(int nSize, LPCOLESTR sz) {
        if (nSize < 0) AtlThrow(E_INVALIDARG);
        if (nSize > 0 || sz) {
            m_str = ::SysAllocStringLen(sz, UINT(nSize));
            if (!m_str) AtlThrow(E_OUTOFMEMORY);
        }
    }
    CComBSTR(const CComBSTR& o) : CComBSTR(int(o.Length()), o.m_str) {}
    ~CComBSTR() { ::SysFreeString(m_str); }
    CComBSTR& operator=(const CComBSTR& o) {
        if (this != &o) {
            CComBSTR copy(o);
            std::swap(m_str, copy.m_str);
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR src) {
        CComBSTR copy(src);
        std::swap(m_str, copy.m_str);
        return *this;
    }
    operator BSTR() const { return m_str; }
    BSTR* operator&() { return &m_str; }
    unsigned int Length() const { return ::SysStringLen(m_str); }
    void Empty() {
        ::SysFreeString(m_str);
        m_str = nullptr;
    }
    // A copy the caller owns; E_OUTOFMEMORY when it cannot be made.
    HRESULT CopyTo(BSTR* pbstr) const {
        if (!pbstr) return E_POINTER;
        *pbstr = nullptr;
        if (!m_str) return S_OK;
        *pbstr = ::SysAllocStringLen(m_str, Length());
        return *pbstr ? S_OK : E_OUTOFMEMORY;
    }
    void Attach(BSTR src) {
        if (m_str != src) {
            ::SysFreeString(m_str);
            m_str = src;
        }
    }
    BSTR Detach() {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
};

// An owned VARIANT. A copy that fails leaves VT_ERROR with the failure code and throws the
// framework's exception for it.
class CComVariant : public tagVARIANT {
public:
    CComVariant() { ::VariantInit(this); }
    CComVariant(const VARIANT& src) {
        ::VariantInit(this);
        InternalCopy(&src);
    }
    CComVariant(const CComVariant& src) : CComVariant(static_cast<const VARIANT&>(src)) {}
    CComVariant(LPCOLESTR s) {
        ::VariantInit(this);
        vt = VT_BSTR;
        bstrVal = ::SysAllocString(s);
        if (!bstrVal && s) {
            vt = VT_ERROR;
            scode = E_OUTOFMEMORY;
            AtlThrow(E_OUTOFMEMORY);
        }
    }
    CComVariant(int v) {
        ::VariantInit(this);
        vt = VT_I4;
        lVal = v;
    }
    CComVariant(long v) = delete;  // ambiguous between the platform's 32-bit long and ours
    CComVariant(double v) {
        ::VariantInit(this);
        vt = VT_R8;
        dblVal = v;
    }
    CComVariant(bool v) {
        ::VariantInit(this);
        vt = VT_BOOL;
        boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    }
    ~CComVariant() { Clear(); }
    CComVariant& operator=(const CComVariant& src) {
        if (this != &src) InternalCopy(&src);
        return *this;
    }
    CComVariant& operator=(const VARIANT& src) {
        if (static_cast<const VARIANT*>(this) != &src) InternalCopy(&src);
        return *this;
    }
    HRESULT Clear() { return ::VariantClear(this); }
    HRESULT Copy(const VARIANT* src) { return ::VariantCopy(this, src); }
    // Moves the value out into dest (cleared first); this becomes VT_EMPTY.
    HRESULT Detach(VARIANT* dest) {
        if (!dest) return E_POINTER;
        HRESULT hr = ::VariantClear(dest);
        if (FAILED(hr)) return hr;
        *dest = *static_cast<VARIANT*>(this);
        vt = VT_EMPTY;
        return S_OK;
    }
    HRESULT ChangeType(VARTYPE vtNew, const VARIANT* src = nullptr) {
        return ::VariantChangeType(this, src ? src : this, 0, vtNew);
    }

private:
    void InternalCopy(const VARIANT* src) {
        HRESULT hr = ::VariantCopy(this, src);
        if (FAILED(hr)) {
            ::VariantClear(this);  // the value held before must not leak
            vt = VT_ERROR;
            scode = hr;
            AtlThrow(hr);
        }
    }
};
