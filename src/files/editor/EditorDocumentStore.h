#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

namespace obre {

// Large documents on their way to an editor page. Putting ten megabytes into a script costs
// seconds (escaping, then parsing in the page), so a command names the text by a one-time
// address instead, "obre-editor://app/doc/<nonce>", which the page reads as raw UTF-8. Each
// text can be read once, and only by the editor page itself.
class EditorDocumentStore {
public:
    // Keeps the text and returns its unguessable nonce.
    QString offer(QByteArray utf8);
    // The text, forgotten as it is handed out; none for a nonce never offered or already read.
    std::optional<QByteArray> take(const QString &nonce);
    // Forgets a text the page will not read (it reloaded, or went away).
    void withdraw(const QString &nonce);
    bool contains(const QString &nonce) const;

    // The address a command names for the text of `nonce`.
    static QUrl address(const QString &nonce);
    // True for the document route, whether or not the request may read it.
    static bool isDocumentAddress(const QUrl &url);
    // The nonce the request names, when it may read a text: a GET from the editor page's own
    // origin for "/doc/<nonce>"; otherwise why not.
    static std::expected<QString, QString> requestedNonce(const QUrl &url, const QUrl &initiator,
                                                          const QByteArray &method);

private:
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_texts;
};

} // namespace obre
