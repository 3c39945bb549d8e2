/*
 * Downloads one address into a string with a libcurl handle made for that call. The address is
 * checked before libcurl is touched, the transfer then runs to its end on the calling thread, and
 * its outcome is sorted into size, time-out, transport and status errors. Calls share only the
 * one-time libcurl set-up.
 */
#include "update/fetch.hpp"

#include <algorithm>
#include <mutex>

#include <curl/curl.h>

#include "util/curl_easy.hpp"

#include "update/release.hpp"

namespace brindlecote {

namespace {

// libcurl reads these options from a variadic call that expects a long, so the cast fixes the type
// passed.
long ms(std::chrono::milliseconds d) {
    return static_cast<long>(d.count());
}

} // namespace

Result<std::string> fetch(const std::string &url, std::string_view accept,
                          const FetchLimits &limits) {
    if (!update_address_allowed(url))
        return fail("the update address is not https: " + url);
    static std::once_flag once;
    // The first caller does the global set-up while concurrent callers wait, since not every
    // libcurl build allows it to run in parallel.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlEasy easy;
    if (easy.handle == nullptr)
        return fail("the HTTP client could not start");
    const std::string accept_header = "Accept: " + std::string(accept);
    for (const char *h : {accept_header.c_str(), "User-Agent: brindlecote-updater"})
        easy.headers = curl_slist_append(easy.headers, h);
    CappedBody body{limits.max_bytes, {}, false};
    // libcurl counts this in whole seconds and takes 0 as no limit, so 30000 ms gives 30 and 400
    // ms is raised to 1.
    const long stall_s = std::max(1L, ms(limits.stall) / 1000);
    CURL *c = easy.handle;
    // The request: https (or the loopback test address), no redirect, bounded in time and size;
    // no signals, as it runs on any thread.
    const bool set =
        curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ms(limits.connect)) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, ms(limits.total)) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stall_s) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes)) ==
            CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, easy.headers) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CappedBody::collect) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body) == CURLE_OK;
    if (!set)
        return fail("the HTTP client could not be set up");
    // Send it and read the whole answer.
    const CURLcode done = curl_easy_perform(c);
    // Tested first, so that an oversized body gets this text and not libcurl's general transfer
    // error.
    if (body.too_large || done == CURLE_FILESIZE_EXCEEDED)
        return fail("the download is larger than " + std::to_string(limits.max_bytes) + " bytes");
    if (done == CURLE_OPERATION_TIMEDOUT)
        return fail("the update server did not answer in time: " + url);
    if (done != CURLE_OK)
        return fail(std::string(curl_easy_strerror(done)) + ": " + url);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // As redirects are not followed, a 302 ends here as a failure.
    if (status < 200 || status > 299)
        return fail("Download request failed with status: " + std::to_string(status));
    return std::move(body.text);
}

} // namespace brindlecote
