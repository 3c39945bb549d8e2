/*
 * Turns name and value pairs into a form body, posts it with libcurl and parses the answer as
 * JSON. Each call has its own handle, header list and answer buffer; only the one-time libcurl
 * set-up is shared. The body and the buffer are locals that the handle points to, so they must
 * stay alive until curl_easy_perform returns.
 */
#include "github/post_form.hpp"

#include <chrono>
#include <mutex>

#include <curl/curl.h>

#include "util/curl_easy.hpp"
#include "util/json_read.hpp"

namespace brindlecote {

namespace {

// The device endpoints answer a few hundred bytes.
constexpr std::size_t answer_limit = 1 << 20;
constexpr long connect_timeout_ms = 10'000;
// Covers the whole transfer, connecting included: a connection made after 9 seconds leaves 21 for
// the rest.
constexpr long total_timeout_ms = 30'000;

nlohmann::json unavailable() {
    return {{"error", "unavailable"}};
}

} // namespace

std::string form_body(const FormFields &fields) {
    static constexpr std::string_view hex = "0123456789ABCDEF";
    auto encode = [](std::string &out, std::string_view text) {
        // The byte is unsigned because a negative char would give a negative index into `hex`. A
        // ":" is 0x3A, whose halves 3 and 10 pick "3" and "A", giving "%3A".
        for (const unsigned char c : text) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '*' || c == '-' || c == '.' || c == '_') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    };
    std::string body;
    for (const auto &[name, value] : fields) {
        // Each pair adds at least "=", so the body is empty only before the first pair, even when
        // a name is empty.
        if (!body.empty())
            body += '&';
        encode(body, name);
        body += '=';
        encode(body, value);
    }
    return body;
}

nlohmann::json post_form(const std::string &url, const FormFields &fields) {
    static std::once_flag once;
    // Several threads may arrive here together; call_once lets one do the set-up while the others
    // wait for it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlEasy easy;
    if (easy.handle == nullptr)
        return unavailable();
    const std::string body = form_body(fields);
    CappedBody answer{answer_limit, {}, false};
    // The bare "Expect:" removes libcurl's own header of that name, which could make it wait for a
    // "100 Continue" before sending the body.
    for (const char *h : {"Accept: application/json", "User-Agent: brindlecote-desktop",
                          "Content-Type: application/x-www-form-urlencoded", "Expect:"})
        easy.headers = curl_slist_append(easy.headers, h);
    CURL *c = easy.handle;
    // The request: http(s) only, never a redirect, bounded in time; no signals (any thread).
    bool set =
        curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, total_timeout_ms) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, easy.headers) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str()) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size())) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CappedBody::collect) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer) == CURLE_OK;
    if (!set)
        return unavailable();
    // Send it and read the whole answer.
    if (curl_easy_perform(c) != CURLE_OK || answer.too_large)
        return unavailable();
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status < 400)
        return unavailable(); // a redirect is not followed, and its body is no answer
    // The status is not looked at further, so a 400 whose body is JSON reaches the caller with the
    // service's own error.
    auto parsed = parse_json(answer.text);
    if (!parsed)
        return unavailable();
    return std::move(*parsed);
}

} // namespace brindlecote
