/*
 * Makes the verifier and challenge of a PKCE sign-in from random bytes that the caller's source or
 * the kernel supplies.
 */
#include "identity/PKCEPair.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <array>
#include <cerrno>

#include <sys/random.h>

namespace obre {

namespace {
// Without padding, the 32-byte digest encodes to 43 characters instead of 44.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
constexpr std::size_t verifierBytes = 96;
} // namespace

QString PKCEPair::challengeFor(const QString &verifier)
{
    // The hash covers the verifier's text, not the 96 raw bytes behind it.
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(kBase64Url));
}

bool PKCEPair::systemRandom(std::span<char> buffer)
{
    // Not QRandomGenerator::system(): it quietly tops up with a seeded fallback when the
    // kernel's source fails.
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // carries on from what is already filled.
    while (filled < buffer.size()) {
        const ssize_t n = ::getrandom(buffer.data() + filled, buffer.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += std::size_t(n);
    }
    return true;
}

std::optional<PKCEPair> PKCEPair::generate(const RandomSource &source)
{
    std::array<char, verifierBytes> bytes{};
    // An empty std::function is refused here, as calling it would throw.
    if (!source || !source(bytes))
        return std::nullopt;
    PKCEPair pair;
    pair.verifier = QString::fromLatin1(QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64(kBase64Url));
    pair.challenge = challengeFor(pair.verifier);
    pair.method = QStringLiteral("S256");
    bytes.fill(0);
    return pair;
}

} // namespace obre
