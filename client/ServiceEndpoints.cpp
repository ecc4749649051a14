// The digest is the plain MD5 calls the service was built against; OpenSSL 3 only marks them
// as old, it still provides them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "ServiceEndpoints.h"

#include <json/json.h>
#include <openssl/md5.h>

#include <cstdio>
#include <exception>

#include "BuildSettings.h"
#include "Helpers.h"

namespace {

const wchar_t kServiceBase[] = L"http://" VELTRO_SERVICE_HOST L":80";
const wchar_t kCallPath[] = L"/vlt/do/?do1=";
const wchar_t kPagePath[] = L"/vlt/user/?do1=";

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

CString PasswordDigest(const CString& password) {
    std::string bytes = WideToAnsi(password);
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5_CTX context;
    MD5_Init(&context);
    MD5_Update(&context, bytes.data(), bytes.size());
    MD5_Final(digest, &context);
    char hex[2 * MD5_DIGEST_LENGTH + 1];
    for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%2.2X", digest[i]);
    return CString(hex);
}

void ParseLoginReply(const std::string& text, LoginReply& reply) {
    Json::Value root;
    try {
        Json::Reader reader;
        // Read in place: the reader's own copy of the text would double a large reply.
        if (!reader.parse(text.data(), text.data() + text.size(), root)) return;
    } catch (const std::exception&) {
        // The reader gives up on nesting it will not follow by throwing: not a reply.
        return;
    }
    if (!root.isObject()) return;
    try {
        reply.error = root["error"].asInt();
        const Json::Value& session = root["session"];
        // The reader would turn a number into its text; a session is text, so a number is a
        // conversion failure, as an array or object is.
        if (session.isNumeric() && !session.isBool()) return;
        std::wstring text = AnsiToWide(session.asString());
        reply.session = CString(text.c_str(), static_cast<int>(text.size()));
    } catch (const std::exception&) {
    }
}

CString EncodeQueryValue(const CString& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string bytes = WideToAnsi(value);
    CString encoded;
    for (unsigned char c : bytes) {
        if (IsUnreserved(c)) {
            encoded += static_cast<wchar_t>(c);
        } else {
            encoded += L'%';
            encoded += static_cast<wchar_t>(kHex[c >> 4]);
            encoded += static_cast<wchar_t>(kHex[c & 0x0F]);
        }
    }
    return encoded;
}

CString LoginUrl(const CString& account, const CString& digest) {
    // A digest the client made is hexadecimal and goes unchanged; one edited into config.ini by
    // hand must not add keys to the query, nor reach the log past the mask of "p".
    return CString(kServiceBase) + kCallPath + L"ulogin" + L"&u=" + EncodeQueryValue(account) + L"&p=" +
           EncodeQueryValue(digest);
}

CString PageUrl(const CString& page, const CString& session) {
    return CString(kServiceBase) + kPagePath + page + L"&s=" + EncodeQueryValue(session);
}

CString RegisterUrl() {
    return CString(kServiceBase) + kPagePath + L"reg";
}
