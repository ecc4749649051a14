#include "HttpBase.h"

#include "LogRecord.h"

namespace {
constexpr long kConnectSeconds = 30;
constexpr long kSilenceSeconds = 60;
}  // namespace

CHttpBase::CHttpBase() : m_hCurl(nullptr) {}

CHttpBase::~CHttpBase() {}

void CHttpBase::Init() {
    // libcurl counts global set-ups, so every object may make its own and each Cleanup
    // undoes exactly one.
    CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
    if (code != CURLE_OK) {
        curl_global_cleanup();
        LOG(ERROR) << "Failed to global init default [" << static_cast<int>(code) << "]";
        return;
    }
    m_hCurl = curl_easy_init();
    if (!m_hCurl) {
        curl_global_cleanup();
        LOG(ERROR) << "Failed to create CURL connection";
        return;
    }
    // A peer that never answers must not hold a program's thread for good: a connection not
    // made within 30 s, or a transfer that receives nothing for 60 s, fails like any other
    // transfer error.
    curl_easy_setopt(m_hCurl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(m_hCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_hCurl, CURLOPT_LOW_SPEED_TIME, kSilenceSeconds);
}

void CHttpBase::Cleanup() {
    curl_easy_cleanup(m_hCurl);
    curl_global_cleanup();
}
