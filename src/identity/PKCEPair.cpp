#include "identity/PKCEPair.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace obre {

namespace {
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

QString PKCEPair::challengeFor(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(kBase64Url));
}

PKCEPair PKCEPair::generate()
{
    // 96 bytes from the system's secure generator (getrandom); nothing weaker is used.
    std::array<quint32, 24> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), int(sizeof(words)));
    PKCEPair pair;
    pair.verifier = QString::fromLatin1(bytes.toBase64(kBase64Url));
    pair.challenge = challengeFor(pair.verifier);
    pair.method = QStringLiteral("S256");
    return pair;
}

} // namespace obre
