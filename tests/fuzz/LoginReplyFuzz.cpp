// The login reply reader over arbitrary bodies. Whatever the bytes, it returns (a parser
// exception never escapes), and what it leaves in the reply follows the rules as an
// independent reading of the same document shows them:
//   not a document, or a root that is not an object: the reply keeps what it held;
//   "error" that is no number, bool or null, or out of the signed 32-bit range: both kept;
//   otherwise "error" is read; a "session" that is a number, array or object keeps the old
//   session, every other one is replaced.
// Beyond those rules, the reply must come out exactly as a whole jsoncpp document reads it.
#include <json/json.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "JsoncppLoginReply.h"
#include "ServiceEndpoints.h"

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "broken property: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    LoginReply reply;
    reply.error = 7;
    reply.session = L"old";
    ParseLoginReply(body, reply);

    LoginReply reference;
    reference.error = 7;
    reference.session = L"old";
    ReadLoginReplyWithJsoncpp(body, reference);
    if (reply.error != reference.error) Broken("the error differs from the document reader's");
    if (reply.session != reference.session) Broken("the session differs from the document reader's");

    Json::Value root;
    bool parsed = false;
    try {
        Json::Reader reader;
        parsed = reader.parse(body, root);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed || !root.isObject()) {
        if (reply.error != 7 || reply.session != L"old") Broken("a body that is no object changed the reply");
        return 0;
    }
    const Json::Value& error = root["error"];
    bool errorReadable = error.isNull() || error.isBool() || error.isInt() ||
                         (error.type() == Json::realValue && error.asDouble() >= double(INT_MIN) &&
                          error.asDouble() <= double(INT_MAX));
    if (!errorReadable) {
        if (reply.error != 7 || reply.session != L"old") Broken("an unreadable error changed the reply");
        return 0;
    }
    const Json::Value& session = root["session"];
    bool sessionReadable = session.isNull() || session.isBool() || session.isString();
    if (!sessionReadable && reply.session != L"old") Broken("an unreadable session replaced the old one");
    if (sessionReadable && reply.session == L"old" && !(session.isString() && session.asString() == "old"))
        Broken("a readable session was not read");
    return 0;
}
