// bench_digest file|transform|reads PATH: prints the lower-case MD5 of PATH.
//   file       CMD5Checksum::DigestFile, as the updater checks a package (64 KiB reads
//              through CFile, on a thread of their own ahead of the digest)
//   transform  the same context fed from 64 KiB read(2) pieces, to tell the cost of the
//              transform from the cost of the reads through CFile
//   reads      only CFile reads of DigestFile's piece size, no digest; prints the length
#include "MD5Checksum.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class BenchContext : public CMD5Checksum {
public:
    std::string DigestOf(int fd) {
        std::vector<BYTE> buf(64 * 1024);
        for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;)
            Update(buf.data(), static_cast<ULONG>(n));
        BYTE digest[16];
        Final(digest);
        char hex[33];
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        return hex;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_digest file|transform|reads PATH\n");
        return 2;
    }
    std::string mode = argv[1];
    std::string result;
    if (mode == "file") {
        std::wstring path(argv[2], argv[2] + std::strlen(argv[2]));
        CString digest = CMD5Checksum::DigestFile(CString(path.c_str()));
        for (int i = 0; i < digest.GetLength(); ++i)
            result += static_cast<char>(std::tolower(static_cast<int>(digest[i])));
    } else if (mode == "transform") {
        int fd = open(argv[2], O_RDONLY);
        if (fd < 0) return 1;
        result = BenchContext().DigestOf(fd);
        close(fd);
    } else if (mode == "reads") {
        std::wstring path(argv[2], argv[2] + std::strlen(argv[2]));
        CFile file;
        if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return 1;
        std::vector<BYTE> piece(64 * 1024);  // DigestFile's piece
        unsigned long long total = 0;
        for (UINT n; (n = file.Read(piece.data(), static_cast<UINT>(piece.size()))) > 0;) total += n;
        result = std::to_string(total);
    } else {
        return 2;
    }
    if (result.empty()) return 1;
    std::printf("%s\n", result.c_str());
    return 0;
}
