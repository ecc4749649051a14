// MD5 message digest (RFC 1321) of a file, as the updater proves a downloaded package.
#pragma once

#include <afx.h>

class CMD5Checksum {
public:
    // The digest of the file's whole content as 32 upper-case hexadecimal digits, or an
    // empty text when the file cannot be opened for reading. A read error part-way
    // through throws the CFileException* of CFile::Read, after the file is closed.
    static CString DigestFile(CString strFilePath);

    virtual ~CMD5Checksum() {}

protected:
    // A context in the RFC 1321 initial state.
    CMD5Checksum();

    // Appends nLength bytes to the message.
    void Update(const BYTE* pInput, ULONG nLength);
    // Pads the message, appends its 64-bit bit count and writes the 16-byte digest; the
    // context is spent afterwards.
    void Final(BYTE digest[16]);
    // One 64-byte block into the state.
    void Transform(const BYTE block[64]);

private:
    BYTE m_abBuffer[64];  // the input block being collected
    ULONG m_anCount[2];   // bits so far, modulo 2^64, low word first
    ULONG m_anState[4];   // A, B, C, D
};

// True when the file exists and the lower-cased digest of its content equals strExpected
// exactly (so the expected digest must be in lower case). A file that exists but cannot
// be read never matches.
bool FileDigestMatches(const CString& strFilePath, const CString& strExpected);
