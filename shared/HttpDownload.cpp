// The progress interface below is the one of the libcurl release the programs were made
// for; newer headers mark it deprecated but keep it working.
#define CURL_DISABLE_DEPRECATION 1

#include "HttpDownload.h"

#include "Helpers.h"
#include "LogRecord.h"

namespace {
// libcurl's receive buffer for a download. Its default of 16 KiB makes a large package
// arrive in many small rounds of poll, receive, write and flush; a larger buffer lets each
// round take what the connection holds. Each piece still goes to the file as it arrives.
const long kReceiveBuffer = 1024 * 1024;
}  // namespace

CHttpDownload::CHttpDownload() : m_pfnProgress(nullptr), m_pfnFinished(nullptr), m_pFile(nullptr) {}

CHttpDownload::~CHttpDownload() {
    CloseFile();
}

void CHttpDownload::CloseFile() {
    if (m_pFile) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
}

void CHttpDownload::Cancel() {
    m_bCancelled = true;
}

int CHttpDownload::Download() {
    if (!m_hCurl) return 0;
    // A cancelled object keeps the file as it is: opening it would truncate it.
    if (m_bCancelled) return 0;

    std::string strUrl = WideToAnsi(m_strUrl);
    if (curl_easy_setopt(m_hCurl, CURLOPT_URL, strUrl.c_str()) != CURLE_OK) {
        LOG(ERROR) << "Failed to set URL";
        return 0;
    }

    // "wb+" creates or truncates, so a second download starts the file afresh.
    std::string strPath = WideToAnsi(m_strFilePath);
    if (fopen_s(&m_pFile, strPath.c_str(), "wb+") != 0 || !m_pFile) {
        m_pFile = nullptr;
        LOG(ERROR) << "打开文件失败";
        return 0;
    }
    // libcurl hands the body over in pieces of at most 16 KiB, each written and flushed at
    // once; through the stream's own small buffer every piece would take two write calls.
    setvbuf(m_pFile, nullptr, _IONBF, 0);

    // Each refused setting closes the file again and names itself in the log.
    auto refused = [this](const char* failure) {
        CloseFile();
        LOG(ERROR) << failure;
        return 0;
    };
    if (curl_easy_setopt(m_hCurl, CURLOPT_WRITEDATA, this) != CURLE_OK)
        return refused("Failed to set write data");
    if (curl_easy_setopt(m_hCurl, CURLOPT_WRITEFUNCTION, &WriteToFile) != CURLE_OK)
        return refused("Failed to set write callback");
    if (curl_easy_setopt(m_hCurl, CURLOPT_READFUNCTION, &ReadFromFile) != CURLE_OK)
        return refused("Failed to set read callback");
    curl_easy_setopt(m_hCurl, CURLOPT_NOPROGRESS, 0L);
    // A size libcurl refuses leaves its default: slower, never wrong.
    curl_easy_setopt(m_hCurl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    if (curl_easy_setopt(m_hCurl, CURLOPT_PROGRESSFUNCTION, &ReportProgress) != CURLE_OK)
        return refused("Failed to set progresscallback");
    if (curl_easy_setopt(m_hCurl, CURLOPT_PROGRESSDATA, this) != CURLE_OK)
        return refused("Failed to set progresscallback param");

    LOG(INFO) << "下载安装包中...";
    CURLcode result = curl_easy_perform(m_hCurl);
    // The file is closed before any hook runs: the completion hook checks, opens or
    // deletes it, and the next download from inside that hook truncates it again.
    CloseFile();
    if (result != CURLE_OK) {
        LOG(ERROR) << "Failed to get '" << strUrl;
        return 0;
    }

    long status = 0;
    if (curl_easy_getinfo(m_hCurl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200) {
        LOG(INFO) << "下载安装包成功";
        if (m_pfnFinished) m_pfnFinished(1);
        return 1;
    }
    LOG(ERROR) << "下载安装包失败";
    if (m_pfnFinished) m_pfnFinished(0);
    return 0;
}

UINT CHttpDownload::DownloadThreadProc(LPVOID pParam) {
    return static_cast<UINT>(static_cast<CHttpDownload*>(pParam)->Download());
}

size_t CHttpDownload::WriteToFile(char* data, size_t size, size_t count, void* userdata) {
    FILE* file = static_cast<CHttpDownload*>(userdata)->m_pFile;
    size_t written = fwrite(data, size, count, file);
    // Flushed at once so that the file on disk is always as long as what has arrived.
    fflush(file);
    // A short count (a full disk) makes libcurl end the transfer with an error.
    return written;
}

size_t CHttpDownload::ReadFromFile(char* data, size_t size, size_t count, void* userdata) {
    // libcurl reads only to send a request body, and a GET has none. Its read data is
    // left at libcurl's default, a FILE*, so that is what arrives here, not this object.
    return fread(data, size, count, static_cast<FILE*>(userdata));
}

namespace {

// The hook takes 32-bit counts: the low 32 bits of the whole byte number. A length announced
// near 2^63 comes as a double beyond the signed 64-bit range, so the count goes through the
// unsigned range, and a figure that is no count at all reads as 0.
uint32_t Low32Bits(double bytes) {
    if (!(bytes > 0)) return 0;
    if (bytes >= 18446744073709551616.0) return UINT32_MAX;
    return static_cast<uint32_t>(static_cast<uint64_t>(bytes));
}

}  // namespace

int CHttpDownload::ReportProgress(void* clientp, double dltotal, double dlnow, double, double) {
    uint32_t nTotal = Low32Bits(dltotal);
    uint32_t nReceived = Low32Bits(dlnow);
    CHttpDownload* self = static_cast<CHttpDownload*>(clientp);
    if (self->m_pfnProgress) self->m_pfnProgress(nTotal, nReceived);
    // Only a cancel ends the transfer from here: a non-zero answer makes libcurl abort it.
    return self->m_bCancelled ? 1 : 0;
}
