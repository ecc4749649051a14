// Code-page conversions through iconv. Wide text is wchar_t (UTF-32 on Linux).
#include <windows.h>

#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct CodePageName {
    UINT codePage;
    const char* iconvName;
};

// The code pages the stand-in knows by number, with the iconv charset behind each.
const CodePageName kCodePages[] = {
    {65001, "UTF-8"},      {936, "GBK"},          {54936, "GB18030"},     {950, "BIG5"},
    {932, "SHIFT_JIS"},    {949, "CP949"},        {1250, "CP1250"},       {1251, "CP1251"},
    {1252, "CP1252"},      {1253, "CP1253"},      {1254, "CP1254"},       {1255, "CP1255"},
    {1256, "CP1256"},      {1257, "CP1257"},      {1258, "CP1258"},       {437, "CP437"},
    {850, "CP850"},        {866, "CP866"},        {20866, "KOI8-R"},      {21866, "KOI8-U"},
    {20932, "EUC-JP"},     {51949, "EUC-KR"},     {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
    {28595, "ISO-8859-5"}, {28597, "ISO-8859-7"}, {28605, "ISO-8859-15"}, {20127, "ASCII"},
};

const char* IconvNameOf(UINT codePage) {
    for (const CodePageName& c : kCodePages)
        if (c.codePage == codePage) return c.iconvName;
    return nullptr;
}

// Resolves a code page argument to an iconv charset; null for an unknown code page.
const char* Charset(UINT codePage) {
    // A program that declares the UTF-8 active code page gets UTF-8 for all three, whatever
    // the user's locale: every narrow text of the program is then in one encoding.
    if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP) return "UTF-8";
    return IconvNameOf(codePage);
}

bool IsUtf8(UINT codePage) {
    if (codePage == CP_UTF8) return true;
    return Charset(codePage) && strcasecmp(Charset(codePage), "UTF-8") == 0;
}

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(m_cd);
    }
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Decodes bytes of a charset into wide characters; invalid or incomplete sequences become
// U+FFFD, one per offending byte. Returns false at the first such sequence when strict.
bool Decode(const char* charset, const char* src, size_t len, bool strict, std::wstring& out) {
    Converter cv("WCHAR_T", charset);
    if (!cv.Ok()) return false;
    out.clear();
    char* in = const_cast<char*>(src);
    size_t inLeft = len;
    std::vector<wchar_t> buf(256);
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(buf.data());
        size_t oLeft = buf.size() * sizeof(wchar_t);
        size_t r = iconv(cv.Get(), &in, &inLeft, &o, &oLeft);
        out.append(buf.data(), (buf.size() * sizeof(wchar_t) - oLeft) / sizeof(wchar_t));
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        if (errno == EILSEQ || errno == EINVAL) {
            if (strict) return false;
            out.push_back(L'\xFFFD');
            ++in;
            --inLeft;
            iconv(cv.Get(), nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        return false;
    }
    return true;
}

// Encodes wide characters; characters the charset cannot hold become the default text.
// Returns false at the first such character when strict.
bool Encode(const char* charset, const wchar_t* src, size_t len, const std::string& defaultText, bool strict,
            bool& usedDefault, std::string& out) {
    Converter cv(charset, "WCHAR_T");
    if (!cv.Ok()) return false;
    out.clear();
    usedDefault = false;
    // iconv drops some characters it cannot hold (the tag characters among them) without an
    // error. Every character a code page holds takes at least one byte, so outside the UTF
    // charsets the text goes one character at a time and a silent one counts as unmappable.
    const bool oneByOne = strncasecmp(charset, "UTF", 3) != 0;
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(src));
    size_t inLeft = len * sizeof(wchar_t);
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t step = oneByOne ? sizeof(wchar_t) : inLeft;
        size_t stepLeft = step;
        size_t r = iconv(cv.Get(), &in, &stepLeft, &o, &oLeft);
        inLeft -= step - stepLeft;
        out.append(buf, sizeof buf - oLeft);
        bool dropped = oneByOne && r != static_cast<size_t>(-1) && o == buf;
        if (r != static_cast<size_t>(-1) && !dropped) {
            if (oneByOne) continue;
            break;
        }
        if (!dropped && errno == E2BIG) continue;
        if (dropped || errno == EILSEQ || errno == EINVAL) {
            if (strict) return false;
            out += defaultText;
            usedDefault = true;
            if (!dropped) {
                in += sizeof(wchar_t);
                inLeft -= sizeof(wchar_t);
            }
            iconv(cv.Get(), nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        return false;
    }
    // Stateful charsets end in their initial shift state.
    char* o = buf;
    size_t oLeft = sizeof buf;
    iconv(cv.Get(), nullptr, nullptr, &o, &oLeft);
    out.append(buf, sizeof buf - oLeft);
    return true;
}

}  // namespace

UINT GetACP(void) {
    return CP_UTF8;
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr) ||
        (cchWideChar > 0 &&
         static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* charset = Charset(CodePage);
    if (!charset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD allowed = IsUtf8(CodePage)
                        ? MB_ERR_INVALID_CHARS
                        : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
    if ((dwFlags & ~allowed) || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t len = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::wstring wide;
    if (!Decode(charset, lpMultiByteStr, len, (dwFlags & MB_ERR_INVALID_CHARS) != 0, wide)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (wide.size() > static_cast<size_t>(INT32_MAX)) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return 0;
    }
    int n = static_cast<int>(wide.size());
    if (cchWideChar == 0) return n;
    if (n > cchWideChar) {
        // The platform fills the buffer as far as it goes before failing.
        std::memcpy(lpWideCharStr, wide.data(), static_cast<size_t>(cchWideChar) * sizeof(wchar_t));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpWideCharStr, wide.data(), static_cast<size_t>(n) * sizeof(wchar_t));
    return n;
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr) ||
        (cbMultiByte > 0 &&
         static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* charset = Charset(CodePage);
    if (!charset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool utf8 = IsUtf8(CodePage);
    if (utf8 && (lpDefaultChar || lpUsedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD allowed =
        utf8 ? WC_ERR_INVALID_CHARS
             : (WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS);
    if (dwFlags & ~allowed) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t len = cchWideChar == -1 ? std::wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    // UTF-8 cannot lack a character; only unpaired surrogates are invalid, and those become
    // U+FFFD as the platform writes them.
    std::string defaultText =
        utf8 ? "\xEF\xBF\xBD" : (lpDefaultChar && *lpDefaultChar ? std::string(1, *lpDefaultChar) : "?");
    bool usedDefault = false;
    std::string bytes;
    if (!Encode(charset, lpWideCharStr, len, defaultText, utf8 && (dwFlags & WC_ERR_INVALID_CHARS),
                usedDefault, bytes)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return 0;
    }
    int n = static_cast<int>(bytes.size());
    if (cbMultiByte == 0) return n;
    if (n > cbMultiByte) {
        std::memcpy(lpMultiByteStr, bytes.data(), static_cast<size_t>(cbMultiByte));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpMultiByteStr, bytes.data(), static_cast<size_t>(n));
    return n;
}
