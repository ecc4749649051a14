// The digest is the plain MD5 calls the service was built against; OpenSSL 3 only marks them
// as old, it still provides them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "ServiceEndpoints.h"

#include <json/json.h>
#include <openssl/md5.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "BuildSettings.h"
#include "Helpers.h"
#include "ReplyReader.h"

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
    ReplyReader reader(text.data(), text.data() + text.size());
    try {
        if (!reader.Read() || reader.Root() != ReplyReader::kObject) return;
    } catch (const std::exception&) {
        // Nesting deeper than the document reader follows: not a reply.
        return;
    }
    try {
        const ReplyReader::Member& error = reader.Error();
        switch (error.kind) {
            case ReplyReader::kAbsent:
            case ReplyReader::kNull:
            case ReplyReader::kFalse:
                reply.error = 0;
                break;
            case ReplyReader::kTrue:
                reply.error = 1;
                break;
            case ReplyReader::kNumber:
                reply.error = reader.NumberValue(error).asInt();
                break;
            default:
                return;  // text, an array or an object is no number
        }
        const ReplyReader::Member& session = reader.Session();
        std::string bytes;
        switch (session.kind) {
            case ReplyReader::kAbsent:
            case ReplyReader::kNull:
                break;
            case ReplyReader::kTrue:
                bytes = "true";
                break;
            case ReplyReader::kFalse:
                bytes = "false";
                break;
            case ReplyReader::kString:
                reader.DecodeText(session, bytes);
                break;
            default:
                // A session is text: a number is a conversion failure, as an array or object is.
                return;
        }
        std::wstring wide = AnsiToWide(bytes);
        reply.session = CString(wide.c_str(), static_cast<int>(wide.size()));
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
