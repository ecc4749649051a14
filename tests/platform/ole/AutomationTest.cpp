// BSTR, VARIANT, the smart pointers and the framework's memory and OLE exceptions.
#include <afxdisp.h>
#include <atlbase.h>

#include <gtest/gtest.h>

#include <string>

TEST(Bstr, KeepsItsLengthWithEmbeddedZeros) {
    BSTR s = SysAllocStringLen(L"a\0b", 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 3u * sizeof(OLECHAR));
    EXPECT_EQ(s[2], L'b');
    EXPECT_EQ(s[3], L'\0');
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    ASSERT_TRUE(SysReAllocString(&s, L"longer text"));
    EXPECT_EQ(std::wstring(s), L"longer text");
    SysFreeString(s);
}

TEST(Variant, CopyDuplicatesTheStringAndClearFreesIt) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(L"ShowQQ");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_EQ(b.vt, VT_BSTR);
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(std::wstring(b.bstrVal), L"ShowQQ");
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(std::wstring(b.bstrVal), L"ShowQQ");
    VariantClear(&b);
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 0x0FF0;
    EXPECT_EQ(VariantCopy(&b, &bad), DISP_E_BADVARTYPE);
}

TEST(Variant, ChangeTypeConvertsBetweenTheScriptTypes) {
    struct Row {
        VARIANT from;
        VARTYPE to;
        HRESULT hr;
        std::wstring text;  // the result as text, for comparison
    };
    auto i4 = [](LONG v) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I4;
        x.lVal = v;
        return x;
    };
    auto str = [](const wchar_t* s) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_BSTR;
        x.bstrVal = SysAllocString(s);
        return x;
    };
    Row rows[] = {
        {i4(42), VT_BSTR, S_OK, L"42"},     {str(L"17"), VT_I4, S_OK, L"17"},
        {str(L"2.5"), VT_R8, S_OK, L"2.5"}, {str(L"x1"), VT_I4, DISP_E_TYPEMISMATCH, L""},
        {i4(0), VT_BOOL, S_OK, L"False"},   {str(L"true"), VT_BOOL, S_OK, L"True"},
    };
    for (Row& r : rows) {
        CComVariant out;
        HRESULT hr = VariantChangeType(&out, &r.from, 0, r.to);
        EXPECT_EQ(hr, r.hr) << r.text;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(out.vt, r.to);
            CComVariant asText;
            ASSERT_EQ(VariantChangeType(&asText, &out, 0, VT_BSTR), S_OK);
            EXPECT_EQ(std::wstring(asText.bstrVal), r.text);
        }
        VariantClear(&r.from);
    }
}

namespace {
// A minimal object to watch reference counts through the smart pointers.
struct Counted final : IDispatch {
    ULONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};
}  // namespace

TEST(ComPtr, CountsReferencesAndQueriesInterfaces) {
    Counted obj;
    {
        CComPtr<IDispatch> a(&obj);
        EXPECT_EQ(obj.refs, 2u);
        CComPtr<IDispatch> b = a;
        EXPECT_EQ(obj.refs, 3u);
        CComPtr<IUnknown> unk;
        ASSERT_EQ(a.QueryInterface(&unk.p), S_OK);
        EXPECT_EQ(obj.refs, 4u);
        CComQIPtr<IStream> stream(static_cast<IUnknown*>(&obj));
        EXPECT_EQ(stream.p, nullptr) << "the object is no stream";
        b = nullptr;
        EXPECT_EQ(obj.refs, 3u);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = a;
        CComVariant held(v);
        EXPECT_EQ(obj.refs, 4u) << "a copied variant holds a reference";
    }
    EXPECT_EQ(obj.refs, 1u);
}

TEST(Exceptions, AFailedVariantCopyLeavesTheCodeAndThrowsAnOleException) {
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 0x0FF0;
    CComVariant target(L"old");
    try {
        target = bad;
        FAIL() << "no exception";
    } catch (COleException* e) {
        EXPECT_EQ(e->m_sc, DISP_E_BADVARTYPE);
        EXPECT_EQ(COleException::Process(e), DISP_E_BADVARTYPE);
        wchar_t text[64];
        EXPECT_TRUE(e->GetErrorMessage(text, 64));
        EXPECT_EQ(std::wstring(text), L"Bad variable type.\r\n");
        e->Delete();
    }
    EXPECT_EQ(target.vt, VT_ERROR);
    EXPECT_EQ(target.scode, DISP_E_BADVARTYPE);
    try {
        AtlThrow(E_OUTOFMEMORY);
    } catch (CMemoryException* e) {
        EXPECT_EQ(COleException::Process(e), E_OUTOFMEMORY);
        e->Delete();
    }
}
