// The client's contract with the web service: its URLs, the password digest and the login
// reply.
#pragma once

#include <afx.h>

#include <string>

// What one login call answered; made fresh for every attempt.
struct LoginReply {
    int error = 0;  // 1 logged in, 0 refused, anything else neither
    CString session;
};

// The 32 upper-case hexadecimal digits of the MD5 digest of the password's ANSI code page bytes.
CString PasswordDigest(const CString& password);

// Fills reply from the login reply body (ANSI code page text). A body that is not JSON (a
// parser exception included) or whose root is not an object leaves reply untouched; a member
// that cannot be converted stops the reading, keeping what was read before it.
void ParseLoginReply(const std::string& text, LoginReply& reply);

// Every byte of the value's ANSI code page text outside A-Z a-z 0-9 - . _ ~ as %XX, so that a
// value never adds, ends or cuts a key of the query it goes into.
CString EncodeQueryValue(const CString& value);

// "http://<host>:80/vlt/do/?do1=ulogin&u=<account>&p=<digest>", both values encoded
CString LoginUrl(const CString& account, const CString& digest);
// "http://<host>:80/vlt/user/?do1=<page>&s=<session>": an account page, or the logout page
// with the page "ulogout".
CString PageUrl(const CString& page, const CString& session);
// "http://<host>:80/vlt/user/?do1=reg"
CString RegisterUrl();
