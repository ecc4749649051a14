#include "MD5Checksum.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The file is read in pieces of this size whatever its length, so the digest needs the
// same small amount of memory for a package of any size. Pieces this large make the reads'
// own cost small beside the digest's; smaller ones spend as much time in read calls as in
// the digest itself.
const UINT kReadPiece = 64 * 1024;

// Reads a file's pieces on a thread of its own, a few pieces ahead of the digest, so the
// copying out of the page cache runs beside the transform instead of between its blocks.
// The reads and their stop are those of a plain loop: pieces in order, up to the first read
// that returns no bytes, or to the first read that throws, whose exception is handed over
// as it was thrown.
class PieceReader {
public:
    explicit PieceReader(CFile& file) : m_file(file), m_buffer(size_t{kSlots} * kReadPiece) {
        m_thread = std::thread([this] { ReadAhead(); });
    }

    ~PieceReader() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_readerWake.notify_one();
        m_thread.join();
    }

    // The next piece and its length; 0 at the end. Rethrows the read's exception in its
    // place. The piece stays valid until the next call.
    const BYTE* Next(UINT& nLength) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_taken) {
            ++m_consumed;
            // The reader is woken when half the ring is free again, not for every piece.
            if (m_readerWaiting && m_produced - m_consumed <= kSlots / 2) m_readerWake.notify_one();
        }
        m_taken = false;
        while (m_produced == m_consumed && !m_finished) {
            m_digestWaiting = true;
            m_digestWake.wait(lock);
            m_digestWaiting = false;
        }
        if (m_produced == m_consumed) {
            if (m_error) std::rethrow_exception(m_error);
            nLength = 0;
            return nullptr;
        }
        size_t slot = m_consumed % kSlots;
        nLength = m_lengths[slot];
        m_taken = true;
        return m_buffer.data() + slot * kReadPiece;
    }

private:
    // Sixteen pieces ahead keep the digest from ever waiting on a read and wake the reader
    // seldom; fewer left the digest waiting, measurably, more gained nothing.
    static const unsigned kSlots = 16;

    void ReadAhead() {
        for (;;) {
            size_t slot;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                while (m_produced - m_consumed == kSlots && !m_stop) {
                    m_readerWaiting = true;
                    m_readerWake.wait(lock);
                    m_readerWaiting = false;
                }
                if (m_stop) return;
                slot = m_produced % kSlots;
            }
            UINT nRead = 0;
            std::exception_ptr error;
            try {
                nRead = m_file.Read(m_buffer.data() + slot * kReadPiece, kReadPiece);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            if (error || nRead == 0) {
                m_error = error;
                m_finished = true;
            } else {
                m_lengths[slot] = nRead;
                ++m_produced;
            }
            if (m_digestWaiting) m_digestWake.notify_one();
            if (m_finished) return;
        }
    }

    CFile& m_file;
    std::vector<BYTE> m_buffer;
    UINT m_lengths[kSlots] = {};
    std::mutex m_mutex;
    std::condition_variable m_readerWake, m_digestWake;
    unsigned long long m_produced = 0, m_consumed = 0;
    bool m_taken = false, m_finished = false, m_stop = false;
    bool m_readerWaiting = false, m_digestWaiting = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

inline ULONG RotateLeft(ULONG x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Message words are little-endian whatever the machine; the compiler turns this into a
// single load where the machine allows it.
inline ULONG LoadLittleEndian(const BYTE* p) {
    return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
           static_cast<ULONG>(p[3]) << 24;
}

inline void StoreLittleEndian(BYTE* p, ULONG v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

// The four auxiliary functions, in forms with the same truth tables as the textbook ones
// but shorter paths from b, the word computed last: everything that does not involve b
// can start while b is still being computed. G is the sum of two disjoint bit selections,
// so it is added in two parts.
inline ULONG F(ULONG b, ULONG c, ULONG d) {
    return d ^ (b & (c ^ d));
}
inline ULONG H(ULONG b, ULONG c, ULONG d) {
    return b ^ (c ^ d);
}
inline ULONG I(ULONG b, ULONG c, ULONG d) {
    return c ^ (b | ~d);
}

#define MD5_STEP(f, a, b, c, d, x, s, t)  \
    do {                                  \
        (a) += (x) + (t);                 \
        (a) += f((b), (c), (d));          \
        (a) = RotateLeft((a), (s)) + (b); \
    } while (0)

#define MD5_STEP_G(a, b, c, d, x, s, t)   \
    do {                                  \
        (a) += (x) + (t) + (c & ~(d));    \
        (a) += (b) & (d);                 \
        (a) = RotateLeft((a), (s)) + (b); \
    } while (0)

const BYTE kPadding[64] = {0x80};

}  // namespace

CMD5Checksum::CMD5Checksum() {
    std::memset(m_abBuffer, 0, sizeof m_abBuffer);
    m_anCount[0] = m_anCount[1] = 0;
    m_anState[0] = 0x67452301;
    m_anState[1] = 0xefcdab89;
    m_anState[2] = 0x98badcfe;
    m_anState[3] = 0x10325476;
}

void CMD5Checksum::Transform(const BYTE block[64]) {
    ULONG x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
    ULONG a = m_anState[0], b = m_anState[1], c = m_anState[2], d = m_anState[3];

    // Round 1
    MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

    // Round 2
    MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Round 3
    MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

    // Round 4
    MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

    m_anState[0] += a;
    m_anState[1] += b;
    m_anState[2] += c;
    m_anState[3] += d;
}

void CMD5Checksum::Update(const BYTE* pInput, ULONG nLength) {
    ULONG nIndex = (m_anCount[0] >> 3) & 0x3F;
    // The bit count is kept in two words; the low word's carry and the bits that shift
    // out of a 32-bit length both go into the high word.
    ULONG nBits = nLength << 3;
    m_anCount[0] += nBits;
    if (m_anCount[0] < nBits) ++m_anCount[1];
    m_anCount[1] += nLength >> 29;

    ULONG nPartLen = 64 - nIndex;
    ULONG i = 0;
    if (nLength >= nPartLen) {
        std::memcpy(m_abBuffer + nIndex, pInput, nPartLen);
        Transform(m_abBuffer);
        // Whole blocks are transformed straight from the caller's bytes, without a copy.
        for (i = nPartLen; i + 63 < nLength; i += 64) Transform(pInput + i);
        nIndex = 0;
    }
    std::memcpy(m_abBuffer + nIndex, pInput + i, nLength - i);
}

void CMD5Checksum::Final(BYTE digest[16]) {
    BYTE abBits[8];
    StoreLittleEndian(abBits, m_anCount[0]);
    StoreLittleEndian(abBits + 4, m_anCount[1]);

    // Pad to 56 bytes modulo 64; a message that already fills 56 or more bytes of its
    // last block needs a whole further block for the padding and the length.
    ULONG nIndex = (m_anCount[0] >> 3) & 0x3F;
    ULONG nPadLen = nIndex < 56 ? 56 - nIndex : 120 - nIndex;
    Update(kPadding, nPadLen);
    Update(abBits, 8);

    for (int i = 0; i < 4; ++i) StoreLittleEndian(digest + 4 * i, m_anState[i]);
    std::memset(m_abBuffer, 0, sizeof m_abBuffer);
}

CString CMD5Checksum::DigestFile(CString strFilePath) {
    CFile file;
    if (!file.Open(strFilePath, CFile::modeRead | CFile::shareDenyWrite)) return CString();

    CMD5Checksum context;
    // CFile::Read throws on a read error; the CFile destructor closes the file as the
    // exception passes to the caller.
    std::unique_ptr<PieceReader> reader;
    try {
        reader.reset(new PieceReader(file));
    } catch (const std::system_error&) {
        // No thread to read ahead with: the pieces are read in turn.
    }
    if (reader) {
        for (UINT nRead; const BYTE* piece = reader->Next(nRead);) context.Update(piece, nRead);
        reader.reset();
    } else {
        // On the heap: the updater's worker threads need not have room for it on their stacks.
        std::vector<BYTE> piece(kReadPiece);
        for (UINT nRead; (nRead = file.Read(piece.data(), kReadPiece)) > 0;)
            context.Update(piece.data(), nRead);
    }
    file.Close();

    BYTE digest[16];
    context.Final(digest);

    static const wchar_t kHex[] = L"0123456789ABCDEF";
    wchar_t text[33];
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    text[32] = L'\0';
    return CString(text);
}

bool FileDigestMatches(const CString& strFilePath, const CString& strExpected) {
    CFileStatus status;
    if (!CFile::GetStatus(strFilePath, status)) return false;
    CString strDigest = CMD5Checksum::DigestFile(strFilePath);
    // A file that exists but cannot be read yields no digest at all; that must not pass
    // for a match, not even with an empty expected text from a damaged manifest.
    if (strDigest.IsEmpty()) return false;
    strDigest.MakeLower();
    return strDigest == strExpected;
}
