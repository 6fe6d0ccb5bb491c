#include "files/editor/EditorDocumentStore.h"

#include "files/editor/EditorAssetResolver.h"

#include <QRandomGenerator>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

constexpr auto documentFolder = "/doc/"_L1;
constexpr qsizetype nonceLength = 32; // 128 bits, hex

bool isNonce(QStringView text)
{
    if (text.size() != nonceLength)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

} // namespace

QString EditorDocumentStore::offer(QByteArray utf8)
{
    quint64 random[2];
    QRandomGenerator::system()->fillRange(random);
    const QString nonce =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex());
    QMutexLocker lock(&m_mutex);
    m_texts.insert(nonce, std::move(utf8));
    return nonce;
}

std::optional<QByteArray> EditorDocumentStore::take(const QString &nonce)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_texts.find(nonce);
    if (it == m_texts.end())
        return std::nullopt;
    QByteArray text = std::move(it.value());
    m_texts.erase(it);
    return text;
}

void EditorDocumentStore::withdraw(const QString &nonce)
{
    QMutexLocker lock(&m_mutex);
    m_texts.remove(nonce);
}

bool EditorDocumentStore::contains(const QString &nonce) const
{
    QMutexLocker lock(&m_mutex);
    return m_texts.contains(nonce);
}

QUrl EditorDocumentStore::address(const QString &nonce)
{
    QUrl url = EditorAssets::pageUrl();
    url.setPath(documentFolder + nonce);
    return url;
}

bool EditorDocumentStore::isDocumentAddress(const QUrl &url)
{
    return url.scheme().compare(QLatin1StringView(EditorAssets::scheme), Qt::CaseInsensitive) == 0
        && url.path(QUrl::FullyDecoded).startsWith(documentFolder);
}

std::expected<QString, QString> EditorDocumentStore::requestedNonce(const QUrl &url, const QUrl &initiator,
                                                                    const QByteArray &method)
{
    const QUrl page = EditorAssets::pageUrl();
    if (url.scheme().compare(page.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(page.host(), Qt::CaseInsensitive) != 0)
        return std::unexpected(u"not an editor address"_s);
    if (initiator.scheme().compare(page.scheme(), Qt::CaseInsensitive) != 0
        || initiator.host().compare(page.host(), Qt::CaseInsensitive) != 0 || initiator.port() != page.port())
        return std::unexpected(u"initiator '%1' is not the editor page"_s.arg(initiator.toDisplayString()));
    if (method != "GET")
        return std::unexpected(u"method %1"_s.arg(QString::fromLatin1(method)));
    if (url.hasQuery() || url.hasFragment())
        return std::unexpected(u"query or fragment"_s);
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(documentFolder) || !isNonce(QStringView(path).mid(documentFolder.size())))
        return std::unexpected(u"not a document nonce"_s);
    return path.mid(documentFolder.size());
}

} // namespace obre
