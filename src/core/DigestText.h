#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace obre {

// A text that mostly ends in a SHA-256 digest, as an image's resolved identifier does
// ("registry.example.org/app@sha256:" and 64 hex digits): kept as the text before the digest,
// which the identifiers of one image share, and the digest's 32 bytes, where the whole text would
// hold 64 characters of two bytes each of its own. Any other text is kept whole; either way it
// reads back exactly as it came.
class DigestText {
public:
    DigestText() = default;
    explicit DigestText(const QString &text);

    // From UTF-8; `makeText(std::string_view)` makes the QString of the part kept as text, so
    // that a reader can share it among equal ones.
    template<typename MakeText>
    static DigestText fromUtf8(std::string_view utf8, MakeText &&makeText)
    {
        DigestText result;
        if (const auto split = splitAt(utf8)) {
            result.m_head = makeText(utf8.substr(0, split));
            readDigest(utf8.substr(split), result.m_digest);
            result.m_hasDigest = true;
        } else {
            result.m_head = makeText(utf8);
        }
        return result;
    }

    QString toString() const;

    friend bool operator==(const DigestText &a, const DigestText &b)
    {
        return a.m_hasDigest == b.m_hasDigest && a.m_digest == b.m_digest && a.m_head == b.m_head;
    }

private:
    static constexpr std::size_t digestBytes = 32;
    using Digest = std::array<std::uint8_t, digestBytes>;

    // Where the digest's hex digits begin, after "sha256:"; 0 when the text ends in none that
    // reads back the same (upper-case digits, another length).
    static std::size_t splitAt(std::string_view utf8);
    static void readDigest(std::string_view hex, Digest &digest);

    QString m_head;
    Digest m_digest{};
    bool m_hasDigest = false;
};

} // namespace obre
