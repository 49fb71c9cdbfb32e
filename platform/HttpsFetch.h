// Fetches one file over HTTPS through libcurl: the stand-in for the internet library of the update
// checker. Only https is spoken (redirects included), the server's certificate and name are always
// verified, connect and total times are bounded, a transfer that stalls can be given up, and a body
// larger than the caller allows is cut off.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace velquin
{

struct HttpsOptions
{
    std::string strCaFile;        // certificates to trust instead of the system's; empty: the system's
    long nConnectTimeoutSec = 15; // to reach the server
    long nTotalTimeoutSec = 60;   // for the whole transfer
    // A transfer slower than nLowSpeedBytes a second for nLowSpeedSec seconds on end is given up as
    // timed out (CURLOPT_LOW_SPEED_LIMIT/TIME): a server that answers the handshake and then nothing is
    // not waited on for the whole total time. 0 seconds: no such limit.
    long nLowSpeedBytes = 1;
    long nLowSpeedSec = 0;
    uint64_t nMaxBytes = 4096;                // a longer body is cut off and reported as TooLarge
    const std::atomic<bool>* pStop = nullptr; // checked while the transfer runs
    std::string strUserAgent = "Velquin update check";
    // Bytes received so far and the size the server announced (0 when it did not).
    std::function<void(uint64_t received, uint64_t total)> onProgress;
};

enum class FetchStatus
{
    Ok,
    NotHttps,        // the address or a redirect is not https
    CouldNotConnect, // name not resolved or no connection
    TimedOut,
    TlsFailed, // certificate not trusted or not for this host
    HttpError, // the server answered with a status of 400 or more
    TooLarge,
    WriteFailed, // the sink refused the bytes
    Stopped,
    Failed, // any other transfer failure
};

struct FetchResult
{
    FetchStatus status = FetchStatus::Failed;
    long nHttpCode = 0;
    uint64_t nBytes = 0;        // handed to the sink
    std::string strError;       // libcurl's description, for the log
    std::string strContentType; // as the server named it; empty when it did not
};

// Gets the address and hands the body to the sink in pieces; the sink returns false to stop. Nothing is
// written anywhere else.
FetchResult HttpsGet(const std::string& url, const HttpsOptions& options,
                     const std::function<bool(const char* data, size_t size)>& sink);

// True when a connection to the address's server, TLS handshake and certificate check included, can be
// made within the connect time-out; nothing is requested.
bool HttpsCanConnect(const std::string& url, const HttpsOptions& options);

// The body in memory, at most options.nMaxBytes of it.
FetchResult HttpsGetText(const std::string& url, const HttpsOptions& options, std::string& body);

} // namespace velquin
