/*
 * Decides whether a downloaded package may be accepted as an update. verify_release hands the
 * inputs to verify_signature, which brings key and signature to plain minisign text, checks one
 * signature over the package and a second over the trusted comment, and returns that comment.
 * signed_version then takes the version out of it, to be held against the offered and the running
 * one. The order matters: the comment is searched for a version only after the second signature
 * has vouched for it. No state is kept between calls.
 */
#include "update/signature.hpp"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include <sodium.h>

#include "update/version.hpp"

namespace brindlecote {

namespace {

constexpr std::size_t key_id_size = 8;

// Decoded bytes are never more than the characters given, so the text's size is room enough and
// the buffer is cut to the real length afterwards. Spaces and line ends are skipped; with no end
// pointer passed, any other stray character makes the whole decode fail.
std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
    std::vector<unsigned char> out(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \r\n", &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

// The views point into `text`, which must outlive them. Blank lines are dropped and a trailing
// carriage return is cut, so callers can index lines by position whether the file has LF or CRLF
// ends.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto at = text.find('\n');
        auto line = text.substr(0, at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return lines;
}

// A minisign file given as its text, or as that text in base64 (one line, no comment).
std::string file_text(std::string_view given) {
    if (given.find("untrusted comment:") != std::string_view::npos)
        return std::string(given);
    // A bare key line is valid base64 too, so decoding alone proves nothing: the decoded bytes
    // count as a file only if they hold the comment marker, otherwise the text is passed on as
    // given.
    if (auto bytes = from_base64(given)) {
        std::string text(bytes->begin(), bytes->end());
        if (text.find("untrusted comment:") != std::string::npos)
            return text;
    }
    return std::string(given);
}

struct PublicKey {
    std::array<unsigned char, key_id_size> id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

// The last line is the key both in a bare key line and in a full file with its comment above. It
// must decode to 2 + 8 + 32 = 42 bytes: the algorithm mark, the key id and the Ed25519 key.
Result<PublicKey> parse_key(std::string_view given) {
    const std::string text = file_text(given);
    const auto lines = lines_of(text);
    if (lines.empty())
        return fail("update-key", "the public key is empty");
    auto bytes = from_base64(lines.back());
    if (!bytes || bytes->size() != 2 + key_id_size + crypto_sign_PUBLICKEYBYTES ||
        std::memcmp(bytes->data(), "Ed", 2) != 0)
        return fail("update-key", "the public key is not a minisign Ed25519 key");
    PublicKey k;
    std::memcpy(k.id.data(), bytes->data() + 2, key_id_size);
    std::memcpy(k.key.data(), bytes->data() + 2 + key_id_size, k.key.size());
    return k;
}

} // namespace

Result<std::string> verify_signature(std::string_view data, std::string_view signature,
                                     std::string_view public_key) {
    // A repeated call returns 1, not an error, so only negative values are failures and each
    // verification may start with this.
    if (sodium_init() < 0)
        return fail("update-signature", "the signature library could not start");
    auto key = parse_key(public_key);
    if (!key)
        return std::unexpected(key.error());

    const std::string text = file_text(signature);
    const auto lines = lines_of(text);
    constexpr std::string_view trusted_prefix = "trusted comment: ";
    // With blank lines gone, the order is untrusted comment, signature, trusted comment, global
    // signature. The size test must come first, as the lines are then read by index.
    if (lines.size() < 4 || !lines[2].starts_with(trusted_prefix))
        return fail("update-signature", "the signature is not a minisign signature");
    auto sig = from_base64(lines[1]);
    auto global = from_base64(lines[3]);
    if (!sig || sig->size() != 2 + key_id_size + crypto_sign_BYTES || !global ||
        global->size() != crypto_sign_BYTES)
        return fail("update-signature", "the signature is not a minisign signature");

    // "ED" marks a signature over the package's 64-byte BLAKE2b hash, "Ed" one over the package
    // itself. The two marks differ only in case, so the comparison has to be exact.
    const bool prehashed = std::memcmp(sig->data(), "ED", 2) == 0;
    if (!prehashed && std::memcmp(sig->data(), "Ed", 2) != 0)
        return fail("update-signature", "unsupported signature algorithm");
    // Comparing ids first gives a wrong key its own message; the id is only a label, and the
    // signature check below is what decides.
    if (std::memcmp(sig->data() + 2, key->id.data(), key_id_size) != 0)
        return fail("update-signature", "the package was signed with a different key");

    const unsigned char *sig_bytes = sig->data() + 2 + key_id_size;
    // Declared outside the branch because `message` may point into it until the signature check is
    // done.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    const auto *message = reinterpret_cast<const unsigned char *>(data.data());
    std::size_t message_size = data.size();
    if (prehashed) {
        crypto_generichash(hash.data(), hash.size(), message, message_size, nullptr, 0);
        message = hash.data();
        message_size = hash.size();
    }
    if (crypto_sign_verify_detached(sig_bytes, message, message_size, key->key.data()) != 0)
        return fail("update-signature", "the package's signature does not match");

    const std::string_view comment = lines[2].substr(trusted_prefix.size());
    // The global signature covers the 64 raw signature bytes followed by the comment without its
    // "trusted comment: " prefix. That ties the comment to this one package, so it cannot be moved
    // to another.
    std::vector<unsigned char> covered(sig_bytes, sig_bytes + crypto_sign_BYTES);
    covered.insert(covered.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global->data(), covered.data(), covered.size(),
                                    key->key.data()) != 0)
        return fail("update-signature", "the signature's trusted comment does not match");
    return std::string(comment);
}

// Goes through words parted by spaces or tabs and returns the first that has text after
// "version:". In "timestamp:1 version:1.2.0" the first word ends at 11, the next starts at 12 and
// yields "1.2.0". Doubled separators give empty words, which are passed over.
Result<std::string> signed_version(std::string_view trusted_comment) {
    constexpr std::string_view prefix = "version:";
    std::size_t at = 0;
    while (at < trusted_comment.size()) {
        const auto end = trusted_comment.find_first_of(" \t", at);
        const auto word = trusted_comment.substr(
            at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (word.starts_with(prefix) && word.size() > prefix.size())
            return std::string(word.substr(prefix.size()));
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return fail("update-signature", "the signature does not name the version it signs");
}

Result<void> verify_release(std::string_view data, std::string_view signature,
                            std::string_view public_key, std::string_view offered_version,
                            std::string_view running_version) {
    auto comment = verify_signature(data, signature, public_key);
    if (!comment)
        return std::unexpected(comment.error());
    auto version = signed_version(*comment);
    if (!version)
        return std::unexpected(version.error());
    // Compared as text, not by rank, so even a difference in build metadata alone is refused.
    if (*version != offered_version)
        return fail("update-signature", "the package is signed as version " + *version +
                                            ", the release offers " + std::string(offered_version));
    // A version that does not parse, on either side, also counts as not newer and ends here.
    if (!is_update(*version, running_version))
        return fail("update-signature", "the signed version " + *version +
                                            " is not newer than the running " +
                                            std::string(running_version));
    return {};
}

} // namespace brindlecote
