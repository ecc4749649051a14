#include "HttpRequest.h"

#include "Helpers.h"
#include "LogRecord.h"

namespace {

// The two programs share this source; the updater's requests are its reports.
#if FOUNDATION_FOR_UPDATER
const char kRequestLogPrefix[] = "上报情况:";
#else
const char kRequestLogPrefix[] = "请求URL:";
#endif

// The login call carries the password digest as the value of the query key "p". A digest
// of a password is as good as the password to anyone replaying the login, so the log
// shows it as "***"; every other byte of the URL is logged as it is sent.
std::string MaskSecretQueryValues(const std::string& url) {
    size_t query = url.find('?');
    if (query == std::string::npos) return url;
    size_t end = url.find('#', query);
    if (end == std::string::npos) end = url.size();

    std::string masked = url.substr(0, query + 1);
    for (size_t pos = query + 1; pos <= end;) {
        size_t next = url.find('&', pos);
        if (next == std::string::npos || next > end) next = end;
        std::string param = url.substr(pos, next - pos);
        size_t eq = param.find('=');
        if (eq != std::string::npos && param.compare(0, eq, "p") == 0) param = "p=***";
        masked += param;
        if (next < end) masked += '&';
        pos = next + 1;
    }
    masked += url.substr(end);
    return masked;
}

// Collects every piece of the body, however libcurl splits it.
size_t CollectReply(char* data, size_t size, size_t count, void* userdata) {
    static_cast<std::string*>(userdata)->append(data, size * count);
    return size * count;
}

}  // namespace

bool CHttpRequest::Request(const std::wstring& url, std::wstring& reply) {
    std::string strUrl = WideToAnsi(url);
    LOG(INFO) << kRequestLogPrefix << MaskSecretQueryValues(strUrl);
    if (!m_hCurl) return false;

    curl_easy_setopt(m_hCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(m_hCurl, CURLOPT_WRITEFUNCTION, &CollectReply);
    std::string body;
    curl_easy_setopt(m_hCurl, CURLOPT_WRITEDATA, &body);

    // Only the status decides: a body cut short after a 200 still counts, with what came.
    curl_easy_perform(m_hCurl);

    long status = 0;
    if (curl_easy_getinfo(m_hCurl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
        return false;
    reply = Utf8ToWide(body.c_str());
    return true;
}
