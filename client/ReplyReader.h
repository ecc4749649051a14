// A login reply read without a document: where the root's "error" and "session" lie, by the
// document reader's own rules.
#pragma once

#include <json/json.h>

#include <cstring>
#include <stdexcept>
#include <string>

// Reads a reply by the same rules, token for token, as jsoncpp's Json::Reader in its default
// mode (comments allowed, any root, text after the root ignored, a nesting limit), but builds
// no document: only where the root's "error" and "session" members lie is kept, and only
// those are decoded. A large member the client never reads then costs no memory beside the
// body, where the document reader held both a decoded copy and the value's own copy of it.
// Its quirks are kept on purpose, since which replies count as replies must not change: a
// comment after a member lets any token stand for the comma, and a trailing comma is
// accepted after a member whose name is empty.
class ReplyReader {
public:
    enum Kind { kAbsent, kNull, kTrue, kFalse, kNumber, kString, kArray, kObject };
    struct Member {
        Kind kind = kAbsent;
        const char* start = nullptr;  // the token, quotes included
        const char* end = nullptr;
    };

    ReplyReader(const char* begin, const char* end) : end_(end), current_(begin) {}

    // Whether the text starts with one document; throws std::runtime_error, as the document
    // reader does, for nesting past its limit.
    bool Read() { return ReadValue(1, &root_); }
    Kind Root() const { return root_.kind; }
    // The root's last member of that name, as the document reader keeps the last duplicate.
    const Member& Error() const { return error_; }
    const Member& Session() const { return session_; }

    // A number token as the document reader decodes it, by that reader itself: which numbers
    // are integers, which overflow into doubles and how those round all stay its own.
    Json::Value NumberValue(const Member& number) {
        Json::Value value;
        Json::Reader reader;
        reader.parse(number.start, number.end, value, false);
        return value;
    }

    // A string token Read accepted, decoded into its bytes.
    void DecodeText(const Member& text, std::string& out) {
        out.reserve(static_cast<size_t>(text.end - text.start - 2));
        Decode(text.start, text.end, out);
    }

private:
    enum TokenType {
        kObjectBegin,
        kObjectEnd,
        kArrayBegin,
        kArrayEnd,
        kStringToken,
        kNumberToken,
        kTrueToken,
        kFalseToken,
        kNullToken,
        kArraySeparator,
        kMemberSeparator,
        kComment,
        kEndOfStream,
        kErrorToken,
    };
    struct Token {
        TokenType type = kErrorToken;
        const char* start = nullptr;
        const char* end = nullptr;
    };

    // Decoding a string with nowhere to put it: only whether its escapes are good.
    struct Discard {
        void operator+=(char) {}
    };
    // A member name: its length, and its bytes as far as needed to tell the two read names.
    struct Name {
        size_t length = 0;
        char bytes[8] = {};
        void operator+=(char c) {
            if (length < sizeof bytes) bytes[length] = c;
            ++length;
        }
        bool Is(const char* name) const {
            return length == std::strlen(name) && std::memcmp(bytes, name, length) == 0;
        }
    };

    // As deep as the document reader goes before it throws.
    static const int kDepthLimit = 1000;

    char NextChar() { return current_ == end_ ? 0 : *current_++; }

    void SkipSpaces() {
        while (current_ != end_ &&
               (*current_ == ' ' || *current_ == '\t' || *current_ == '\r' || *current_ == '\n'))
            ++current_;
    }

    bool Match(const char* pattern, int length) {
        if (end_ - current_ < length) return false;
        for (int i = length; i-- > 0;)
            if (current_[i] != pattern[i]) return false;
        current_ += length;
        return true;
    }

    bool ReadToken(Token& token) {
        SkipSpaces();
        token.start = current_;
        char c = NextChar();
        bool ok = true;
        switch (c) {
            case '{':
                token.type = kObjectBegin;
                break;
            case '}':
                token.type = kObjectEnd;
                break;
            case '[':
                token.type = kArrayBegin;
                break;
            case ']':
                token.type = kArrayEnd;
                break;
            case '"':
                token.type = kStringToken;
                ok = ReadString();
                break;
            case '/':
                token.type = kComment;
                ok = ReadComment();
                break;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
            case '-':
                token.type = kNumberToken;
                ReadNumber();
                break;
            case 't':
                token.type = kTrueToken;
                ok = Match("rue", 3);
                break;
            case 'f':
                token.type = kFalseToken;
                ok = Match("alse", 4);
                break;
            case 'n':
                token.type = kNullToken;
                ok = Match("ull", 3);
                break;
            case ',':
                token.type = kArraySeparator;
                break;
            case ':':
                token.type = kMemberSeparator;
                break;
            case 0:
                token.type = kEndOfStream;
                break;  // the end, or a zero byte
            default:
                ok = false;
                break;
        }
        if (!ok) token.type = kErrorToken;
        token.end = current_;
        return ok;
    }

    void SkipCommentTokens(Token& token) {
        do ReadToken(token);
        while (token.type == kComment);
    }

    bool ReadString() {
        char c = 0;
        while (current_ != end_) {
            c = NextChar();
            if (c == '\\')
                NextChar();
            else if (c == '"')
                break;
        }
        return c == '"';
    }

    bool ReadComment() {
        char c = NextChar();
        if (c == '*') {
            while (current_ + 1 < end_) {
                c = NextChar();
                if (c == '*' && *current_ == '/') break;
            }
            return NextChar() == '/';
        }
        if (c != '/') return false;
        while (current_ != end_) {
            c = NextChar();
            if (c == '\n') break;
            if (c == '\r') {
                if (current_ != end_ && *current_ == '\n') NextChar();
                break;
            }
        }
        return true;
    }

    void ReadNumber() {
        const char* p = current_;
        char c = '0';
        auto next = [&] { return (current_ = p) < end_ ? *p++ : '\0'; };
        while (c >= '0' && c <= '9') c = next();
        if (c == '.') {
            c = next();
            while (c >= '0' && c <= '9') c = next();
        }
        if (c == 'e' || c == 'E') {
            c = next();
            if (c == '+' || c == '-') c = next();
            while (c >= '0' && c <= '9') c = next();
        }
    }

    // Whether the document reader takes the number token. Digits alone that cannot overflow
    // always are; every other form goes to that reader, which may turn it down.
    bool NumberIsGood(const Token& token) {
        const char* p = token.start;
        if (p != token.end && *p == '-') ++p;
        bool digitsOnly = token.end - p <= 18;
        for (const char* q = p; digitsOnly && q != token.end; ++q) digitsOnly = *q >= '0' && *q <= '9';
        if (digitsOnly) return true;
        Json::Value value;
        return numberReader_.parse(token.start, token.end, value, false);
    }

    static bool HexDigits(const char*& current, const char* end, unsigned& value) {
        if (end - current < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = *current++;
            value *= 16;
            if (c >= '0' && c <= '9')
                value += c - '0';
            else if (c >= 'a' && c <= 'f')
                value += c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value += c - 'A' + 10;
            else
                return false;
        }
        return true;
    }

    template <typename Out>
    static void AppendUtf8(unsigned cp, Out& out) {
        if (cp <= 0x7F) {
            out += static_cast<char>(cp);
        } else if (cp <= 0x7FF) {
            out += static_cast<char>(0xC0 | (0x1F & (cp >> 6)));
            out += static_cast<char>(0x80 | (0x3F & cp));
        } else if (cp <= 0xFFFF) {
            out += static_cast<char>(0xE0 | (0xF & (cp >> 12)));
            out += static_cast<char>(0x80 | (0x3F & (cp >> 6)));
            out += static_cast<char>(0x80 | (0x3F & cp));
        } else if (cp <= 0x10FFFF) {
            out += static_cast<char>(0xF0 | (0x7 & (cp >> 18)));
            out += static_cast<char>(0x80 | (0x3F & (cp >> 12)));
            out += static_cast<char>(0x80 | (0x3F & (cp >> 6)));
            out += static_cast<char>(0x80 | (0x3F & cp));
        }
    }

    // A string token's content unescaped into out; false for an escape the document reader
    // turns down. A high surrogate takes the next escape's low ten bits, whatever they are.
    template <typename Out>
    static bool Decode(const char* start, const char* end, Out& out) {
        const char* current = start + 1;
        end -= 1;
        while (current != end) {
            char c = *current++;
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (current == end) return false;
            switch (*current++) {
                case '"':
                    out += '"';
                    break;
                case '/':
                    out += '/';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned cp;
                    if (!HexDigits(current, end, cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (end - current < 6) return false;
                        if (*current++ != '\\' || *current++ != 'u') return false;
                        unsigned low;
                        if (!HexDigits(current, end, low)) return false;
                        cp = 0x10000 + ((cp & 0x3FF) << 10) + (low & 0x3FF);
                    }
                    AppendUtf8(cp, out);
                    break;
                }
                default:
                    return false;
            }
        }
        return true;
    }

    static void Record(Member* slot, Kind kind, const Token& token) {
        if (!slot) return;
        slot->kind = kind;
        slot->start = token.start;
        slot->end = token.end;
    }

    bool ReadValue(int depth, Member* slot) {
        if (depth > kDepthLimit) throw std::runtime_error("nesting too deep");
        Token token;
        SkipCommentTokens(token);
        switch (token.type) {
            case kObjectBegin:
                Record(slot, kObject, token);
                return ReadObject(depth);
            case kArrayBegin:
                Record(slot, kArray, token);
                return ReadArray(depth);
            case kNumberToken:
                Record(slot, kNumber, token);
                return NumberIsGood(token);
            case kStringToken: {
                Record(slot, kString, token);
                Discard discard;
                return Decode(token.start, token.end, discard);
            }
            case kTrueToken:
                Record(slot, kTrue, token);
                return true;
            case kFalseToken:
                Record(slot, kFalse, token);
                return true;
            case kNullToken:
                Record(slot, kNull, token);
                return true;
            default:
                return false;
        }
    }

    bool ReadObject(int depth) {
        Token tokenName;
        bool nameEmpty = true;  // the name of the member read last
        while (ReadToken(tokenName)) {
            bool initialTokenOk = true;
            while (tokenName.type == kComment && initialTokenOk) initialTokenOk = ReadToken(tokenName);
            if (!initialTokenOk) break;
            if (tokenName.type == kObjectEnd && nameEmpty) return true;
            if (tokenName.type != kStringToken) break;
            Name name;
            if (!Decode(tokenName.start, tokenName.end, name)) return false;
            nameEmpty = name.length == 0;

            Token colon;
            if (!ReadToken(colon) || colon.type != kMemberSeparator) return false;
            Member* slot = nullptr;
            if (depth == 1) slot = name.Is("error") ? &error_ : name.Is("session") ? &session_ : nullptr;
            if (!ReadValue(depth + 1, slot)) return false;

            Token comma;
            if (!ReadToken(comma) ||
                (comma.type != kObjectEnd && comma.type != kArraySeparator && comma.type != kComment))
                return false;
            bool finalizeTokenOk = true;
            while (comma.type == kComment && finalizeTokenOk) finalizeTokenOk = ReadToken(comma);
            if (comma.type == kObjectEnd) return true;
        }
        return false;
    }

    bool ReadArray(int depth) {
        SkipSpaces();
        if (current_ != end_ && *current_ == ']') {
            Token endArray;
            ReadToken(endArray);
            return true;
        }
        for (;;) {
            if (!ReadValue(depth + 1, nullptr)) return false;
            Token token;
            bool ok = ReadToken(token);
            while (token.type == kComment && ok) ok = ReadToken(token);
            if (!ok || (token.type != kArraySeparator && token.type != kArrayEnd)) return false;
            if (token.type == kArrayEnd) return true;
        }
    }

    const char* const end_;
    const char* current_;
    Member root_, error_, session_;
    Json::Reader numberReader_;
};
