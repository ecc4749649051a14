#include "HttpRequest.h"

#include "Helpers.h"
#include "LogRecord.h"

#include <exception>
#include <string>
#include <utility>

namespace {

// The two programs share this source; the updater's requests are its reports.
#if SHARED_FOR_UPDATER
const char kRequestLogPrefix[] = "上报情况:";
#else
const char kRequestLogPrefix[] = "请求URL:";
#endif

// The login call carries the password digest as the value of the query key "p". A digest
// of a password is as good as the password to anyone replaying the login, so the log
// shows every value of "p" as "***", wherever it stands after the path: an account with
// "#" or "?" in it moves the digest behind them. Every other byte is logged as it is sent.
std::string MaskSecretQueryValues(const std::string& url) {
    size_t pos = url.find_first_of("?#");
    if (pos == std::string::npos) return url;
    std::string masked = url.substr(0, pos);
    // A key starts after each "?", "&" or "#"; its value runs to the next of them.
    while (pos < url.size()) {
        masked += url[pos];
        size_t begin = pos + 1;
        size_t next = url.find_first_of("?&#", begin);
        if (next == std::string::npos) next = url.size();
        std::string param = url.substr(begin, next - begin);
        masked += param.compare(0, 2, "p=") == 0 ? std::string("p=***") : param;
        pos = next;
    }
    return masked;
}

struct ReplyBody {
    CURL* curl;
    std::string* text;
};

// The most room taken at once for a body whose length the server announces; a longer one grows
// as it comes.
const curl_off_t kMostReserved = curl_off_t(1) << 30;

// Collects every piece of the body, however libcurl splits it. The room for an announced length
// is taken at the first piece: grown piece by piece, the text is copied at each doubling, and
// for a moment held twice over, as large as the reply again.
size_t CollectReply(char* data, size_t size, size_t count, void* userdata) {
    ReplyBody* body = static_cast<ReplyBody*>(userdata);
    if (body->text->empty()) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(body->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0) {
            try {
                body->text->reserve(static_cast<size_t>(length < kMostReserved ? length : kMostReserved));
            } catch (const std::exception&) {
                // No room at once: the body grows as it comes.
            }
        }
    }
    body->text->append(data, size * count);
    return size * count;
}

}  // namespace

bool CHttpRequest::Perform(const std::wstring& url, std::string& body) {
    std::string strUrl = WideToAnsi(url);
    LOG(INFO) << kRequestLogPrefix << MaskSecretQueryValues(strUrl);
    if (!m_hCurl) return false;

    curl_easy_setopt(m_hCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(m_hCurl, CURLOPT_WRITEFUNCTION, &CollectReply);
    ReplyBody collected{m_hCurl, &body};
    curl_easy_setopt(m_hCurl, CURLOPT_WRITEDATA, &collected);

    // Only the status decides: a body cut short after a 200 still counts, with what came.
    curl_easy_perform(m_hCurl);

    long status = 0;
    return curl_easy_getinfo(m_hCurl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

bool CHttpRequest::Request(const std::wstring& url, std::wstring& reply) {
    std::string body;
    if (!Perform(url, body)) return false;
    reply = Utf8ToWide(body.c_str());
    return true;
}

bool CHttpRequest::RequestAnsi(const std::wstring& url, std::string& reply) {
    std::string body;
    if (!Perform(url, body)) return false;
    reply = Utf8ToAnsi(std::move(body));
    return true;
}
