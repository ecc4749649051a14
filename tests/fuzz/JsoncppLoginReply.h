// The login reply as a whole jsoncpp document reads it: the reference the client's own
// reader must agree with on every body, valid or not.
#pragma once

#include <json/json.h>

#include <exception>
#include <string>

#include "Helpers.h"
#include "ServiceEndpoints.h"

inline void ReadLoginReplyWithJsoncpp(const std::string& text, LoginReply& reply) {
    Json::Value root;
    try {
        Json::Reader reader;
        if (!reader.parse(text.data(), text.data() + text.size(), root)) return;
    } catch (const std::exception&) {
        return;
    }
    if (!root.isObject()) return;
    try {
        reply.error = root["error"].asInt();
        const Json::Value& session = root["session"];
        if (session.isNumeric() && !session.isBool()) return;
        std::wstring wide = AnsiToWide(session.asString());
        reply.session = CString(wide.c_str(), static_cast<int>(wide.size()));
    } catch (const std::exception&) {
    }
}
