// An HTTP GET whose reply body comes back as text.
#pragma once

#include "HttpBase.h"

#include <string>

class CHttpRequest : public CHttpBase {
public:
    // GETs url (sent as ANSI code page bytes, unescaped) and blocks until the transfer
    // ends. True only for status 200, with the UTF-8 body converted into reply; otherwise
    // false and reply is untouched. The URL is logged at INFO first, even without a handle.
    bool Request(const std::wstring& url, std::wstring& reply);
    // The same request, with the body handed back as ANSI code page text: exactly
    // WideToAnsi of what Request gives, without the whole body ever held as wide text.
    bool RequestAnsi(const std::wstring& url, std::string& reply);

private:
    // Logs and performs the GET; true for status 200, with the raw body in body.
    bool Perform(const std::wstring& url, std::string& body);
};
