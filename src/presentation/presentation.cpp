/*
 * Checks a parsed JSON presentation and, when it passes, builds a new value from the parts it
 * knows. The check has to run first, because the rebuild indexes members such as files directly,
 * on the strength of what the check proved. The model goes through whole, copied or moved, while
 * edits and commits are put together again with limits and defaults. The helpers keep no mutable
 * state between calls; they pass around pointers into the input, which must not change while those
 * are in use.
 */
#include "presentation/presentation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "config.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

using json = nlohmann::json;

// Entries must be lower case, because secret_key folds its input before comparing. The longest
// have 13 characters, which is the length limit there: a longer entry would not match unless that
// limit grows too.
constexpr std::array<std::string_view, 10> secret_keys{
    "token",         "authorization", "accesstoken",  "access_token", "refreshtoken",
    "refresh_token", "githubtoken",   "github_token", "sourcecode",   "source_code"};

// Matched with exact case; a key outside this list refuses the model, but being listed does not
// make a key required.
constexpr std::array<std::string_view, 16> model_keys{
    "version",      "repo",      "generatedAt", "stats",       "summary", "components",
    "dependencies", "externals", "endpoints",   "agents",      "pages",   "flows",
    "guides",       "authored",  "automatic",   "requirements"};

constexpr std::array<std::string_view, 7> situations{"added",  "removed", "modified", "renamed",
                                                     "copied", "changed", "unchanged"};

template <std::size_t N>
bool between(const std::array<std::string_view, N> &list, std::string_view s) {
    for (const auto c : list)
        if (c == s)
            return true;
    return false;
}

bool secret_key(const std::string &member_key) {
    if (member_key.size() > 13)
        return false;
    std::string lowered = member_key;
    for (char &c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return between(secret_keys, lowered);
}

// Any object at any depth with a secret-looking key whose value is a text.
bool has_secret(const json &root) {
    // The pointers lead into root, which must stay unchanged meanwhile. A text directly in an
    // array has no key and cannot match.
    std::vector<const json *> stack{&root};
    while (!stack.empty()) {
        const json *v = stack.back();
        stack.pop_back();
        if (v->is_object()) {
            for (auto it = v->begin(); it != v->end(); ++it) {
                if (it.value().is_string() && secret_key(it.key()))
                    return true;
                if (it.value().is_structured())
                    stack.push_back(&it.value());
            }
        } else if (v->is_array()) {
            for (const auto &e : *v)
                if (e.is_structured())
                    stack.push_back(&e);
        }
    }
    return false;
}

// Gives a pointer into v, or nullptr when v is no object or lacks the key. A member holding JSON
// null still gives a real pointer, so callers test the type as well.
const json *field(const json &v, const char *member_key) {
    if (!v.is_object())
        return nullptr;
    auto it = v.find(member_key);
    return it == v.end() ? nullptr : &*it;
}

bool text(const json &v, const char *member_key) {
    const json *c = field(v, member_key);
    return c && c->is_string();
}

bool list(const json &v, const char *member_key) {
    const json *c = field(v, member_key);
    return c && c->is_array();
}

bool bilingual(const json &v, const char *member_key) {
    const json *c = field(v, member_key);
    return c && text(*c, "pt") && text(*c, "en");
}

// A 1.0 is stored as a floating-point number and is refused, as is true; a null pointer from field
// gives false.
bool integer_one(const json *v) {
    return v && v->is_number_integer() &&
           (v->is_number_unsigned() ? v->get<std::uint64_t>() == 1 : v->get<std::int64_t>() == 1);
}

bool valid_flow(const json &f) {
    // The list checks must come before the loops, since indexing a const value with an absent key
    // is undefined in nlohmann::json. Empty lists pass, and from and to are not matched against
    // the actors' ids.
    if (!text(f, "id") || !bilingual(f, "title") || !bilingual(f, "summary") ||
        !list(f, "actors") || !list(f, "steps"))
        return false;
    for (const auto &a : f["actors"])
        if (!text(a, "id") || !bilingual(a, "name"))
            return false;
    for (const auto &s : f["steps"])
        if (!text(s, "from") || !text(s, "to") || !bilingual(s, "text"))
            return false;
    return true;
}

bool valid_flows(const json &flow_list) {
    for (const auto &f : flow_list)
        if (!valid_flow(f))
            return false;
    return true;
}

bool valid_model(const json &m) {
    const json *repo = field(m, "repo");
    // field gives nullptr for a non-object, so the version test also proves that m is an object
    // before its keys are walked.
    if (!integer_one(field(m, "version")) || !repo || !text(*repo, "owner") ||
        !text(*repo, "name") || !bilingual(m, "summary"))
        return false;
    for (auto it = m.begin(); it != m.end(); ++it)
        if (!between(model_keys, it.key()))
            return false;
    for (const char *k :
         {"components", "dependencies", "externals", "endpoints", "agents", "flows"})
        if (!list(m, k))
            return false;
    for (const auto &c : m["components"])
        if (!text(c, "id") || !text(c, "name") || !bilingual(c, "summary"))
            return false;
    if (!valid_flows(m["flows"]))
        return false;
    // An absent automatic is fine, but JSON null counts as present and is refused for not being an
    // array. In the same way authored below may be absent, but not null.
    if (const json *automatic = field(m, "automatic");
        automatic && (!automatic->is_array() || !valid_flows(*automatic)))
        return false;
    if (const json *authored = field(m, "authored")) {
        if (!list(*authored, "problems"))
            return false;
        for (const auto &p : (*authored)["problems"])
            if (!text(p, "where") || !bilingual(p, "message"))
                return false;
    }
    return true;
}

// The least a commit needs: rebuilt_commit indexes files without looking for it first, so this
// must hold before that call.
bool usable_commit(const json &c) {
    return text(c, "sha") && list(c, "files");
}

// --- the rebuild ---

std::string cut(const json &v, const char *member_key, std::size_t n) {
    std::string out;
    if (const json *c = field(v, member_key); c && c->is_string())
        primeiros_caracteres(out, c->get_ref<const std::string &>(), n);
    return out;
}

// A count: rounded half up, negatives and non-numbers 0, capped at 2^64-1.
std::uint64_t count(const json &v, const char *member_key) {
    const json *c = field(v, member_key);
    if (!c || !c->is_number())
        return 0;
    if (c->is_number_unsigned())
        return c->get<std::uint64_t>();
    if (c->is_number_integer())
        return c->get<std::int64_t>() < 0 ? 0 : static_cast<std::uint64_t>(c->get<std::int64_t>());
    const double d = c->get<double>();
    if (!std::isfinite(d))
        return 0;
    // Half up as the page's Math.round does, exactly: floor(d + 0.5) rounds the sum itself,
    // which takes 0.49999999999999994 to 1 and 2^52 + 1 to 2^52 + 2. The fraction d - floor(d)
    // is exact for every double.
    double rounded = std::floor(d);
    // For 2.5 the floor is 2 and the fraction 0.5, giving 3; 2.4 gives 2. For -0.5 the floor is
    // -1, which goes up to 0 and is returned as 0.
    if (d - rounded >= 0.5)
        rounded += 1;
    if (rounded <= 0)
        return 0;
    // Must come before the cast, because converting a double of 2^64 or more to this type is
    // undefined behaviour.
    if (rounded >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(rounded);
}

std::string commit_address(const json &c) {
    const std::string web = config::github_web;
    const std::string url = cut(c, "url", 2000);
    // The slash right after the prefix matters: a longer host name that merely begins with the
    // same characters has something else at that place, and the plain web address is returned
    // instead.
    if (url.size() > web.size() && url.compare(0, web.size(), web) == 0 && url[web.size()] == '/') {
        std::string cut_url;
        primeiros_caracteres(cut_url, url, 300);
        return cut_url;
    }
    return web;
}

// An object built from keys given in ascending byte order: each goes at the end of the map
// without a search, and without the temporary pairs of an initializer list (a file has 60
// commits of up to 300 files each).
class InOrder {
  public:
    // Keys must ascend for the hint to be right; one out of order still lands in its place, at the
    // price of a search. A repeated key keeps its first value, since emplace_hint does not
    // overwrite.
    template <class V> InOrder &with(const char *member_key, V &&val) {
        auto &o = m_value.get_ref<json::object_t &>();
        o.emplace_hint(o.end(), member_key, std::forward<V>(val));
        return *this;
    }
    json stop() { return std::move(m_value); }

  private:
    json m_value = json::object();
};

json rebuilt_commit(const json &c) {
    // Takes the place of an author or stats that is missing or no object, so the reads below yield
    // empty texts and zero counts.
    static const json empty_value = json::object();
    const json *author = field(c, "author");
    const json &a = author && author->is_object() ? *author : empty_value;
    json login = nullptr;
    if (const json *l = field(a, "login");
        l && l->is_string() && !l->get_ref<const std::string &>().empty())
        login = cut(a, "login", 40);
    const json *statistics = field(c, "stats");
    const json &s = statistics && statistics->is_object() ? *statistics : empty_value;

    const json &sources = c["files"];
    json files = json::array();
    files.get_ref<json::array_t &>().reserve(std::min<std::size_t>(sources.size(), 300));
    for (const auto &f : sources) {
        // The limit counts kept files, not source entries: of 305 entries with 10 that are no
        // objects, 295 are kept and the limit is not reached.
        if (files.size() == 300)
            break;
        if (!f.is_object())
            continue;
        std::string situation = cut(f, "status", 20);
        if (!between(situations, situation))
            situation = "changed";
        // The keys follow byte order, as InOrder expects: patch precedes path because c sorts
        // before h. The values of patch, previousPath and truncated are fixed here and not taken
        // from the source.
        files.push_back(InOrder()
                            .with("additions", count(f, "additions"))
                            .with("deletions", count(f, "deletions"))
                            .with("patch", nullptr)
                            .with("path", cut(f, "path", 500))
                            .with("previousPath", nullptr)
                            .with("status", std::move(situation))
                            .with("truncated", false)
                            .stop());
    }
    const json *truncated = field(c, "filesTruncated");
    return InOrder()
        .with("author", InOrder()
                            .with("avatarUrl", nullptr)
                            .with("login", std::move(login))
                            .with("name", cut(a, "name", 100))
                            .stop())
        .with("body", cut(c, "body", 2000))
        .with("date", cut(c, "date", 40))
        .with("files", std::move(files))
        .with("filesTruncated", truncated && truncated->is_boolean() && truncated->get<bool>())
        .with("headline", cut(c, "headline", 300))
        .with("parents", count(c, "parents"))
        .with("sha", cut(c, "sha", 40))
        .with("stats", InOrder()
                           .with("additions", count(s, "additions"))
                           .with("deletions", count(s, "deletions"))
                           .with("total", count(s, "total"))
                           .stop())
        .with("url", commit_address(c))
        .stop();
}

// Each entry of an edits map keeps only its text `pt` and `en`.
json bilingual_entries(const json *source) {
    json out = json::object();
    if (!source || !source->is_object())
        return out;
    // A key stays even when its value holds no usable text: {"a": {"pt": "x", "en": 3}} becomes
    // {"a": {"pt": "x"}}, and {"b": 7} becomes {"b": {}}.
    for (auto it = source->begin(); it != source->end(); ++it) {
        json entry = json::object();
        for (const char *side : {"pt", "en"})
            if (text(it.value(), side))
                entry[side] = it.value()[side];
        out[it.key()] = std::move(entry);
    }
    return out;
}

json rebuilt_edits(const json *source) {
    static const json empty_value = json::object();
    const json &e = source && source->is_object() ? *source : empty_value;
    json out{{"actors", bilingual_entries(field(e, "actors"))},
             {"steps", bilingual_entries(field(e, "steps"))},
             {"titles", bilingual_entries(field(e, "titles"))},
             {"hidden", json::array()}};
    if (const json *hidden = field(e, "hidden"); hidden && hidden->is_array())
        for (const auto &h : *hidden)
            if (h.is_string())
                out["hidden"].push_back(h);
    // All or nothing: if one of the three groups is missing or is neither plain nor code, the
    // function returns without naming. A step added after this block would be skipped on that
    // path.
    if (const json *n = field(e, "naming")) {
        json names = json::object();
        for (const char *group : {"parts", "tools", "services"}) {
            const json *g = field(*n, group);
            if (!g || !g->is_string() || (*g != "plain" && *g != "code"))
                return out;
            names[group] = *g;
        }
        out["naming"] = std::move(names);
    }
    return out;
}

} // namespace

bool apresentacao_valida(const json &file) {
    if (has_secret(file) || !file.is_object())
        return false;
    for (auto it = file.begin(); it != file.end(); ++it) {
        const std::string &k = it.key();
        if (k != "kind" && k != "version" && k != "model" && k != "edits" && k != "commits")
            return false;
    }
    const json *kind = field(file, "kind");
    if (!kind || !kind->is_string() || *kind != "brindlecote-presentation" ||
        !integer_one(field(file, "version")))
        return false;
    const json *model = field(file, "model");
    if (!model || !model->is_object() || !valid_model(*model))
        return false;
    // Commits may be left out, but JSON null is refused. The shape of edits is not checked here;
    // rebuilt_edits turns an unusable one into empty members.
    const json *commits = field(file, "commits");
    if (!commits)
        return true;
    if (!commits->is_array())
        return false;
    for (const auto &c : *commits) {
        if (!usable_commit(c))
            return false;
        // An entry that is no object has no patch and passes here; rebuilt_commit drops it later.
        // A patch of JSON null is accepted, while another value refuses the whole file.
        for (const auto &f : c["files"])
            if (const json *patch = field(f, "patch"); patch && !patch->is_null())
                return false;
    }
    return true;
}

namespace {

// The rebuilt file around `model`, from a file that passed the check.
json rebuild(const json &file, json model) {
    json commits = json::array();
    if (const json *source = field(file, "commits"))
        for (const auto &c : *source) {
            if (commits.size() == 60)
                break;
            if (usable_commit(c))
                commits.push_back(rebuilt_commit(c));
        }
    json out = json::object();
    out["kind"] = "brindlecote-presentation";
    out["version"] = 1;
    out["model"] = std::move(model);
    out["edits"] = rebuilt_edits(field(file, "edits"));
    out["commits"] = std::move(commits);
    return out;
}

} // namespace

std::optional<json> verificar_arquivo(const json &file) {
    if (!apresentacao_valida(file))
        return std::nullopt;
    return rebuild(file, file["model"]);
}

std::optional<json> verificar_arquivo(json &&file) {
    if (!apresentacao_valida(file))
        return std::nullopt;
    // Moved out after the check, which has to read the model. From here on rebuild takes just
    // commits and edits from file, so the emptied member does not matter.
    json model = std::move(file["model"]);
    return rebuild(file, std::move(model));
}

} // namespace brindlecote
