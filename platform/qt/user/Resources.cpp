// The registered resource tables and the raw resource calls.
#include <windows.h>

#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/standin.h"
#include "user/UserInternal.h"

namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::vector<const ResourceTable*>& Tables() {
    static std::vector<const ResourceTable*>* t = new std::vector<const ResourceTable*>;
    return *t;
}

// A resource name or type: an id, or a string compared without case. "#123" is id 123.
struct Key {
    bool isId = true;
    UINT id = 0;
    std::wstring name;
};

Key KeyOf(LPCWSTR s) {
    Key k;
    if (IS_INTRESOURCE(s)) {
        k.id = UINT(reinterpret_cast<ULONG_PTR>(s));
        return k;
    }
    std::wstring v = s ? s : L"";
    if (v.size() > 1 && v[0] == L'#') {
        UINT n = 0;
        bool digits = true;
        for (size_t i = 1; i < v.size(); ++i) {
            if (!std::iswdigit(v[i]))
                digits = false;
            else
                n = n * 10 + UINT(v[i] - L'0');
        }
        if (digits) {
            k.id = n;
            return k;
        }
    }
    k.isId = false;
    for (auto& c : v) c = wchar_t(std::towupper(c));
    k.name = v;
    return k;
}

bool Same(const Key& a, const Key& b) {
    return a.isId == b.isId && (a.isId ? a.id == b.id : a.name == b.name);
}

// What an HRSRC names: bytes that stay valid for the life of the process.
struct Found {
    const void* data;
    DWORD size;
};

std::map<const void*, Found>& Handles() {
    static auto* m = new std::map<const void*, Found>;
    return *m;
}

// The resource handle that names the found bytes.
HRSRC ResourceHandle(const void* key, const void* data, DWORD size) {
    std::lock_guard<std::mutex> g(Lock());
    Handles()[key] = Found{data, size};
    return reinterpret_cast<HRSRC>(const_cast<void*>(key));
}

}  // namespace

ResourceTableRegistrar::ResourceTableRegistrar(const ResourceTable& table) {
    std::lock_guard<std::mutex> g(Lock());
    Tables().insert(Tables().begin(), &table);
}

namespace standin::user {

const ResDialog* FindDialogTemplate(LPCWSTR name) {
    Key k = KeyOf(name);
    std::lock_guard<std::mutex> g(Lock());
    for (const ResourceTable* t : Tables())
        for (size_t i = 0; i < t->dialogs.count; ++i)
            if (k.isId && t->dialogs.items[i].id == k.id) return &t->dialogs.items[i];
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

const ResMenu* FindMenu(LPCWSTR name) {
    Key k = KeyOf(name);
    std::lock_guard<std::mutex> g(Lock());
    for (const ResourceTable* t : Tables())
        for (size_t i = 0; i < t->menus.count; ++i)
            if (k.isId && t->menus.items[i].id == k.id) return &t->menus.items[i];
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

const ResBinary* FindBinary(LPCWSTR type, LPCWSTR name) {
    Key kt = KeyOf(type), kn = KeyOf(name);
    std::lock_guard<std::mutex> g(Lock());
    bool typeSeen = false;
    for (const ResourceTable* t : Tables())
        for (size_t i = 0; i < t->binaries.count; ++i) {
            const ResBinary& b = t->binaries.items[i];
            if (!Same(KeyOf(b.type), kt)) continue;
            typeSeen = true;
            if (kn.isId && b.id == kn.id) return &b;
        }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

}  // namespace standin::user

using namespace standin::user;

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
    Key kt = KeyOf(type);
    if (kt.isId && kt.id == 5 /* RT_DIALOG */) {
        // The stand-in's dialog templates are its table rows, not the binary format.
        const ResDialog* d = FindDialogTemplate(name);
        return d ? ResourceHandle(d, d, sizeof(ResDialog)) : nullptr;
    }
    if (kt.isId && kt.id == 4 /* RT_MENU */) {
        const ResMenu* m = FindMenu(name);
        return m ? ResourceHandle(m, m, sizeof(ResMenu)) : nullptr;
    }
    if (kt.isId && kt.id == 16 /* RT_VERSION */) {
        std::lock_guard<std::mutex> g(Lock());
        for (const ResourceTable* t : Tables())
            if (t->version) {
                Handles()[t->version] = Found{t->version, DWORD(sizeof(ResVersion))};
                return reinterpret_cast<HRSRC>(const_cast<ResVersion*>(t->version));
            }
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const ResBinary* b = FindBinary(type, name);
    if (!b) return nullptr;
    return ResourceHandle(b, b->begin, DWORD(b->end - b->begin));
}

HGLOBAL LoadResource(HMODULE, HRSRC res) {
    if (!res) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(res);
}

LPVOID LockResource(HGLOBAL h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(Lock());
    auto it = Handles().find(h);
    if (it == Handles().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<void*>(it->second.data);
}

DWORD SizeofResource(HMODULE, HRSRC res) {
    if (!res) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> g(Lock());
    auto it = Handles().find(res);
    if (it == Handles().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second.size;
}

BOOL FreeResource(HGLOBAL) {
    return FALSE;
}

int LoadStringW(HINSTANCE, UINT id, LPWSTR buf, int n) {
    const wchar_t* text = nullptr;
    {
        std::lock_guard<std::mutex> g(Lock());
        for (const ResourceTable* t : Tables()) {
            for (size_t i = 0; i < t->strings.count && !text; ++i)
                if (t->strings.items[i].id == id) text = t->strings.items[i].text;
            if (text) break;
        }
    }
    if (!buf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!text) {
        if (n > 0) buf[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    int len = int(wcslen(text));
    if (n == 0) {
        *reinterpret_cast<const wchar_t**>(buf) = text;
        return len;
    }
    int copy = len < n - 1 ? len : n - 1;
    wmemcpy(buf, text, size_t(copy));
    buf[copy] = 0;
    return copy;
}

namespace {
// Any non-null value: the stand-in has one module, the executable.
char g_moduleTag;
}  // namespace

HMODULE GetModuleHandleW(LPCWSTR) {
    return reinterpret_cast<HMODULE>(&g_moduleTag);
}
HINSTANCE AfxGetResourceHandle() {
    return GetModuleHandleW(nullptr);
}
HINSTANCE AfxGetInstanceHandle() {
    return GetModuleHandleW(nullptr);
}
