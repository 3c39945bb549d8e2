// What every libcurl caller here shares: an easy handle with its header list, freed together,
// and a body collected in memory up to a cap. Header-only; the including library links libcurl.
#pragma once

#include <cstddef>
#include <string>

#include <curl/curl.h>

namespace brindlecote {

struct CurlEasy {
    CURL *handle = curl_easy_init();
    curl_slist *headers = nullptr;
    CurlEasy() = default;
    CurlEasy(const CurlEasy &) = delete;
    CurlEasy &operator=(const CurlEasy &) = delete;
    ~CurlEasy() {
        curl_slist_free_all(headers);
        if (handle != nullptr)
            curl_easy_cleanup(handle);
    }
};

// The answer's body; a transfer that would pass `limit` is ended and marked too large.
struct CappedBody {
    std::size_t limit = 0;
    std::string text;
    bool too_large = false;

    // The CURLOPT_WRITEFUNCTION, with the body as CURLOPT_WRITEDATA.
    static std::size_t collect(char *data, std::size_t size, std::size_t count, void *user) {
        auto &body = *static_cast<CappedBody *>(user);
        const std::size_t n = size * count;
        if (body.text.size() + n > body.limit) {
            body.too_large = true;
            return 0; // ends the transfer
        }
        body.text.append(data, n);
        return n;
    }
};

} // namespace brindlecote
