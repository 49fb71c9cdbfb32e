// HTTPS transfers through libcurl's easy interface.
#include "platform/HttpsFetch.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace velquin
{
namespace
{

struct Transfer
{
    const HttpsOptions& options;
    const std::function<bool(const char*, size_t)>& sink;
    uint64_t nBytes = 0;
    bool bTooLarge = false;
    bool bSinkRefused = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer.nBytes + bytes > transfer.options.nMaxBytes)
    {
        transfer.bTooLarge = true;
        return 0; // any short count ends the transfer with a write error
    }
    if (!transfer.sink(data, bytes))
    {
        transfer.bSinkRefused = true;
        return 0;
    }
    transfer.nBytes += bytes;
    return bytes;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.options.pStop && transfer.options.pStop->load())
        return 1;
    if (transfer.options.onProgress)
        transfer.options.onProgress(static_cast<uint64_t>(now), static_cast<uint64_t>(total));
    return 0;
}

FetchStatus StatusOf(CURLcode code, const Transfer& transfer)
{
    switch (code)
    {
    case CURLE_OK:
        return FetchStatus::Ok;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return FetchStatus::NotHttps;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return FetchStatus::CouldNotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return FetchStatus::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return FetchStatus::TlsFailed;
    case CURLE_HTTP_RETURNED_ERROR:
        return FetchStatus::HttpError;
    case CURLE_FILESIZE_EXCEEDED:
        return FetchStatus::TooLarge;
    case CURLE_WRITE_ERROR:
        return transfer.bTooLarge ? FetchStatus::TooLarge : FetchStatus::WriteFailed;
    case CURLE_ABORTED_BY_CALLBACK:
        return FetchStatus::Stopped;
    default:
        return FetchStatus::Failed;
    }
}

using CurlHandle = std::unique_ptr<CURL, void (*)(CURL*)>;

// A handle for the address that speaks https alone and verifies the server, within the time-outs.
CurlHandle SecureHandle(const std::string& url, const HttpsOptions& options)
{
    // The library's global set-up is not safe to run from two threads at once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return curl;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.strCaFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, options.strCaFile.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.nConnectTimeoutSec);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, options.nTotalTimeoutSec);
    if (options.nLowSpeedSec > 0)
    {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.nLowSpeedBytes);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.nLowSpeedSec);
    }
    // Worker threads: no signals for the resolver's time-out.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    return curl;
}

} // namespace

FetchResult HttpsGet(const std::string& url, const HttpsOptions& options,
                     const std::function<bool(const char* data, size_t size)>& sink)
{
    FetchResult result;
    CurlHandle curl = SecureHandle(url, options);
    if (!curl)
        return result;
    Transfer transfer{options, sink};
    char error[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    // A size the server announces is checked before any byte is taken; the body callback holds the cap
    // for a server that announces none or lies.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.nMaxBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_USERAGENT, options.strUserAgent.c_str());

    const CURLcode code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.nHttpCode);
    const char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        result.strContentType = type;
    result.status = StatusOf(code, transfer);
    result.nBytes = transfer.nBytes;
    result.strError = error[0] ? error : curl_easy_strerror(code);
    return result;
}

bool HttpsCanConnect(const std::string& url, const HttpsOptions& options)
{
    CurlHandle curl = SecureHandle(url, options);
    if (!curl)
        return false;
    curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
    return curl_easy_perform(curl.get()) == CURLE_OK;
}

FetchResult HttpsGetText(const std::string& url, const HttpsOptions& options, std::string& body)
{
    body.clear();
    return HttpsGet(url, options,
                    [&body](const char* data, size_t size)
                    {
                        body.append(data, size);
                        return true;
                    });
}

} // namespace velquin
