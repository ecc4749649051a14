// The platform's command-line rules, as the stand-in splits the text after a program's name
// (CreateProcess, ShellExecute, the service manager). Two properties over arbitrary bytes:
//   - a list of arguments (the input cut at zero bytes, each piece UTF-8) quoted by the
//     platform's quoting rule and joined with blanks splits back into the same list;
//   - the input itself (UTF-8) split, quoted again and split again gives the same list, so
//     splitting never produces what quoting cannot reproduce.
// The quoting rule: an argument without blank, tab or quote that is not empty stays as it
// is; any other is put in quotes, each quote preceded by twice its backslashes plus one, the
// backslashes before the closing quote doubled, all other backslashes left single.
#include "FuzzWorld.h"
#include "kernel/standin.h"
#include "process/Spawn.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::wstring Quote(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::wstring Join(const std::vector<std::wstring>& args) {
    std::wstring text;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text.push_back(L' ');
        text += Quote(args[i]);
    }
    return text;
}

std::string ShowList(const std::vector<std::wstring>& args) {
    std::string out;
    for (const std::wstring& a : args) out += "[" + fuzzworld::Show(a) + "]";
    return out;
}

void RoundTrip(const std::vector<std::wstring>& args) {
    std::wstring text = Join(args);
    std::vector<std::wstring> back = standin::SplitArguments(text);
    FUZZ_CHECK(back == args, "quoted " + fuzzworld::Show(text) + " splits into " + ShowList(back) + ", not " +
                                 ShowList(args));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);

    std::vector<std::wstring> args;
    for (size_t start = 0; start <= bytes.size();) {
        size_t zero = bytes.find('\0', start);
        if (zero == std::string::npos) zero = bytes.size();
        args.push_back(standin::FromUtf8(bytes.substr(start, zero - start)));
        start = zero + 1;
    }
    // An empty input names no argument at all.
    if (size == 0) args.clear();
    RoundTrip(args);

    std::wstring text = standin::FromUtf8(bytes);
    std::vector<std::wstring> split = standin::SplitArguments(text);
    for (const std::wstring& a : split)
        FUZZ_CHECK(!a.empty() || text.find(L'"') != std::wstring::npos,
                   "an empty argument comes only from quotes: " + fuzzworld::Show(text));
    RoundTrip(split);
    return 0;
}
