#include "company/client/http.hpp"

#include <mutex>

#include <curl/curl.h>

#include "util/json_compact.hpp"
#include "util/json_read.hpp"

namespace brindlecote::company {

namespace {

// A presentation file is at most 8 MB on the server; its answer a little more once rebuilt.
constexpr std::size_t answer_limit = 32u << 20;

struct Answer {
    std::string text;
    bool too_large = false;
    std::string versao;
};

std::size_t collect(char *data, std::size_t size, std::size_t count, void *user) {
    auto &answer = *static_cast<Answer *>(user);
    const std::size_t n = size * count;
    if (answer.text.size() + n > answer_limit) {
        answer.too_large = true;
        return 0; // ends the transfer
    }
    answer.text.append(data, n);
    return n;
}

// Picks the `Versao` header out of the answer's header lines; every other header is dropped.
std::size_t header_line(char *data, std::size_t size, std::size_t count, void *user) {
    auto &answer = *static_cast<Answer *>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    constexpr std::string_view name = "versao:";
    if (line.size() > name.size()) {
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = static_cast<char>(line[i] | 0x20) == name[i];
        if (same) {
            line.remove_prefix(name.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n' ||
                                     line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            answer.versao.assign(line);
        }
    }
    return n;
}

// A header value may not carry line breaks or other control characters.
bool header_safe(std::string_view v) {
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

} // namespace

struct HttpClient::Handle {
    CURL *curl = nullptr;
    ~Handle() {
        if (curl != nullptr)
            curl_easy_cleanup(curl);
    }
};

HttpClient::HttpClient() : HttpClient(Settings{}) {}

HttpClient::HttpClient(Settings settings)
    : m_settings(settings), m_handle(std::make_unique<Handle>()) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_handle->curl = curl_easy_init();
}

HttpClient::~HttpClient() = default;

Resposta HttpClient::requisicao(std::string_view base, std::string_view method,
                                std::string_view path, const std::optional<std::string> &token,
                                const nlohmann::json *body) {
    if (body == nullptr)
        return request_with_body_text(base, method, path, token, nullptr);
    const std::string text = compact_json(*body);
    return request_with_body_text(base, method, path, token, &text);
}

Resposta HttpClient::request_with_body_text(std::string_view base, std::string_view method,
                                            std::string_view path,
                                            const std::optional<std::string> &token,
                                            const std::string *body) {
    Resposta out;
    CURL *c = m_handle->curl;
    if (c == nullptr)
        return out;
    if (token && !header_safe(*token))
        return out; // a token that is no valid header value cannot be sent
    curl_easy_reset(c);
    const std::string url = std::string(base) + std::string(path);
    const std::string authorization = token ? "Authorization: Bearer " + *token : std::string();
    curl_slist *headers = nullptr;
    struct FreeList {
        curl_slist *&l;
        ~FreeList() { curl_slist_free_all(l); }
    } free_headers{headers};
    headers = curl_slist_append(headers, "Accept: application/json");
    // A body sent with a session waits for the server's go-ahead: the server reads a body only
    // once the token allows it, and refuses before, so a removed member's large publication is
    // answered 401 rather than cut off mid-send. A join's small body goes at once.
    headers =
        curl_slist_append(headers, token && body != nullptr ? "Expect: 100-continue" : "Expect:");
    if (token)
        headers = curl_slist_append(headers, authorization.c_str());
    if (body != nullptr)
        headers = curl_slist_append(headers, "Content-Type: application/json");
    Answer answer;
    // The request: http(s) only, never a redirect, bounded in time, no signals (any thread);
    // nothing verbose, so the Authorization header is never written anywhere.
    bool set =
        headers != nullptr && curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_VERBOSE, 0L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, m_settings.connect_timeout_ms) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, m_settings.total_timeout_ms) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_USERAGENT, "brindlecote-desktop") == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &header_line) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &answer) == CURLE_OK;
    if (set && method == "POST") {
        const std::string_view sent = body != nullptr ? std::string_view(*body) : "";
        set = curl_easy_setopt(c, CURLOPT_POST, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_POSTFIELDS, sent.data()) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                               static_cast<curl_off_t>(sent.size())) == CURLE_OK;
    } else if (set) {
        set = curl_easy_setopt(c, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    }
    if (!set)
        return out;
    // Send it and read the answer; a transfer that ends after the status line still answered.
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Below 200 only an interim status ("100 Continue" to a publication's body) came before the
    // connection ended: the server's answer never arrived.
    if (status < 200 || status > 65535) {
        (void)rc;
        return out;
    }
    out.status = static_cast<std::uint16_t>(status);
    out.kind = status >= 200 && status <= 299 ? Resposta::Kind::success : Resposta::Kind::refusal;
    out.versao = answer.versao;
    if (rc == CURLE_OK && !answer.too_large && !answer.text.empty()) {
        if (auto parsed = parse_json(answer.text))
            out.body = std::move(*parsed);
    }
    return out;
}

} // namespace brindlecote::company
