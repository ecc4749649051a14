#include "HttpBase.h"

#include "LogRecord.h"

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
    }
}

void CHttpBase::Cleanup() {
    curl_easy_cleanup(m_hCurl);
    curl_global_cleanup();
}
