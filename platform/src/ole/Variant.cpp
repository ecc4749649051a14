// BSTR and VARIANT helpers.
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// A BSTR points just past its length prefix (the byte count, as on the platform); the block
// begins one aligned slot earlier, so the characters stay aligned for wchar_t.
constexpr size_t kPrefix = alignof(std::max_align_t) > sizeof(UINT) ? alignof(std::max_align_t)
                                                                    : sizeof(UINT);

BSTR AllocChars(const OLECHAR* src, size_t chars) {
    if (chars > (0xFFFFFFFFu - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
    auto* block = static_cast<char*>(std::malloc(kPrefix + (chars + 1) * sizeof(OLECHAR)));
    if (!block) return nullptr;
    auto* s = reinterpret_cast<BSTR>(block + kPrefix);
    UINT bytes = UINT(chars * sizeof(OLECHAR));
    std::memcpy(block + kPrefix - sizeof(UINT), &bytes, sizeof bytes);
    if (src)
        std::memcpy(s, src, chars * sizeof(OLECHAR));
    else
        std::memset(s, 0, chars * sizeof(OLECHAR));
    s[chars] = 0;
    return s;
}

bool KnownType(VARTYPE vt) {
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_ERROR:
        case VT_BOOL:
        case VT_UNKNOWN:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_INT:
        case VT_UINT:
            return true;
        default:
            return false;
    }
}

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    return AllocChars(psz, std::wcslen(psz));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    return AllocChars(strIn, ui);
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr) return FALSE;
    BSTR fresh = psz ? SysAllocString(psz) : nullptr;
    if (psz && !fresh) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

void SysFreeString(BSTR bstrString) {
    if (bstrString) std::free(reinterpret_cast<char*>(bstrString) - kPrefix);
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    UINT bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(bstr) - sizeof(UINT), sizeof bytes);
    return bytes;
}

UINT SysStringLen(BSTR pbstr) {
    return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}

void VariantInit(VARIANTARG* pvarg) {
    if (!pvarg) return;
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    if (pvarg->vt & VT_BYREF) {
        pvarg->vt = VT_EMPTY;  // a reference owns nothing
        return S_OK;
    }
    if (!KnownType(pvarg->vt)) return DISP_E_BADVARTYPE;
    switch (pvarg->vt) {
        case VT_BSTR:
            SysFreeString(pvarg->bstrVal);
            break;
        case VT_DISPATCH:
            if (pvarg->pdispVal) pvarg->pdispVal->Release();
            break;
        case VT_UNKNOWN:
            if (pvarg->punkVal) pvarg->punkVal->Release();
            break;
        default:
            break;
    }
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (!(src->vt & VT_BYREF) && !KnownType(src->vt)) return DISP_E_BADVARTYPE;
    if (dest == src) return S_OK;
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) return hr;
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if (src->vt == VT_DISPATCH && src->pdispVal) {
        src->pdispVal->AddRef();
    } else if (src->vt == VT_UNKNOWN && src->punkVal) {
        src->punkVal->AddRef();
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    if (src->vt == vt) return VariantCopy(dest, src);
    // Read the source into a number or a text first, so dest may be src.
    double number = 0;
    std::wstring text;
    bool isText = false;
    switch (src->vt) {
        case VT_EMPTY:
            break;
        case VT_I4:
            number = src->lVal;
            break;
        case VT_R8:
            number = src->dblVal;
            break;
        case VT_BOOL:
            number = src->boolVal ? -1 : 0;  // the platform's true is -1
            break;
        case VT_BSTR:
            isText = true;
            text.assign(src->bstrVal ? src->bstrVal : L"", SysStringLen(src->bstrVal));
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    if (isText && vt != VT_BSTR) {
        if (vt == VT_BOOL && (text == L"True" || text == L"False" || text == L"true" || text == L"false")) {
            number = (text[0] == L'T' || text[0] == L't') ? -1 : 0;
        } else {
            wchar_t* end = nullptr;
            number = std::wcstod(text.c_str(), &end);
            if (text.empty() || (end && *end)) return DISP_E_TYPEMISMATCH;
        }
    }
    VARIANT out;
    VariantInit(&out);
    switch (vt) {
        case VT_EMPTY:
            break;
        case VT_I4:
            if (std::isnan(number) || number < -2147483648.5 || number > 2147483647.5) return DISP_E_OVERFLOW;
            out.vt = VT_I4;
            out.lVal = LONG(std::lround(number));
            break;
        case VT_R8:
            out.vt = VT_R8;
            out.dblVal = number;
            break;
        case VT_BOOL:
            out.vt = VT_BOOL;
            out.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_BSTR: {
            std::wstring s;
            if (src->vt == VT_BOOL) {
                s = src->boolVal ? L"True" : L"False";
            } else if (src->vt == VT_I4) {
                s = std::to_wstring(src->lVal);
            } else if (src->vt == VT_R8) {
                wchar_t buf[64];
                std::swprintf(buf, 64, L"%.15g", number);
                s = buf;
            }
            out.vt = VT_BSTR;
            out.bstrVal = SysAllocStringLen(s.c_str(), UINT(s.size()));
            if (!out.bstrVal) return E_OUTOFMEMORY;
            break;
        }
        default:
            return DISP_E_BADVARTYPE;
    }
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    *dest = out;
    return S_OK;
}
