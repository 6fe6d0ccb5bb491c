/*
 * Turns an XML update feed into entries and provides the checks a caller applies to them:
 * signature, control characters and version order. Parsing only decodes a signature; verifying it
 * is a separate call that takes the entry's signedBytes() as the message. OpenSSL does the Ed25519
 * work, and its error queue is cleared around the calls whose errors matter.
 */
#include "app/update/Appcast.h"

#include <QVersionNumber>
#include <QXmlStreamReader>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace obre {

// Signer and verifier must build exactly these bytes, so changing the order, header or separators
// invalidates existing signatures. A version of "140" contributes "3:140\n". Lengths count UTF-8
// bytes, not characters: "é" counts as 2. The title is not included.
QByteArray AppcastEntry::signedBytes() const
{
    QByteArray bytes = "OBRE appcast entry 2\n";
    for (const QString *field : {&version, &shortVersion, &link, &notes}) {
        const QByteArray utf8 = field->toUtf8();
        bytes += QByteArray::number(utf8.size()) + ':' + utf8 + '\n';
    }
    return bytes;
}

// Notes are not examined, so they may span several lines.
std::optional<QString> AppcastEntry::controlCharacterField() const
{
    const std::pair<const QString *, const char *> fields[] = {
        {&version, "version"}, {&shortVersion, "short version"}, {&link, "link"}};
    for (const auto &[text, name] : fields)
        if (std::ranges::any_of(*text, [](QChar c) { return c.category() == QChar::Other_Control; }))
            return QString::fromLatin1(name);
    return std::nullopt;
}

// Elements are matched by their prefixed name as written, not by namespace. Fields an item lacks
// stay empty, a repeated field keeps its last text, and a channel without items gives an empty
// list, not an error.
std::expected<QList<AppcastEntry>, QString> parseAppcast(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QList<AppcastEntry> entries;
    bool sawChannel = false;
    std::optional<AppcastEntry> item;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.qualifiedName();
            if (name == u"channel") {
                sawChannel = true;
            } else if (name == u"item") {
                item = AppcastEntry{};
            } else if (item) {
                // Reads through the child's end tag, for unknown elements too, so nothing nested
                // in a child is mistaken for a field of the item. Outside an item this branch is
                // not reached, which keeps the channel's own title and link out.
                const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                if (name == u"title")
                    item->title = text;
                else if (name == u"sparkle:version")
                    item->version = text;
                else if (name == u"sparkle:shortVersionString")
                    item->shortVersion = text;
                else if (name == u"link")
                    item->link = text;
                else if (name == u"description")
                    item->notes = text;
                else if (name == u"obre:edSignature")
                    item->signature = QByteArray::fromBase64(text.toLatin1());
            }
        } else if (reader.isEndElement() && reader.qualifiedName() == u"item" && item) {
            entries.append(*item);
            item.reset();
        }
    }
    // A parse error also ends the loop, so it is checked before the entries are used; those
    // gathered so far are dropped. It comes before the channel check so that broken XML is
    // reported with its line.
    if (reader.hasError())
        return std::unexpected(QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString()));
    if (!sawChannel)
        return std::unexpected(QStringLiteral("no <channel> element"));
    return entries;
}

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Null when OpenSSL refuses the bytes, for instance when there are not exactly 32.
Pkey ed25519Key(const QByteArray &publicKey)
{
    return Pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                            size_t(publicKey.size())));
}

} // namespace

std::optional<QString> ed25519KeyError(const QByteArray &publicKey)
{
    // ERR_get_error returns the oldest queued error, so leftovers from earlier calls must go first
    // or they would be reported as this key's.
    ERR_clear_error();
    if (ed25519Key(publicKey))
        return std::nullopt;
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return QString::fromLatin1(text);
}

bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    const Pkey key = ed25519Key(publicKey);
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; for the same reason the message is
    // verified in a single call, not in pieces.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match: a mismatch gives 0 and other failures may be negative, which a plain
    // truth test would accept.
    const bool ok =
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                         size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                         size_t(message.size()))
        == 1;
    // A failed verification can leave errors on this thread's queue, where later OpenSSL users
    // would find them.
    ERR_clear_error();
    return ok;
}

// Parts compare as numbers, so 1.10 is later than 1.9. A candidate that does not begin with a
// number parses to null and is never newer.
bool isNewerVersion(const QString &candidate, const QString &current)
{
    const QVersionNumber a = QVersionNumber::fromString(candidate);
    const QVersionNumber b = QVersionNumber::fromString(current);
    return !a.isNull() && QVersionNumber::compare(a, b) > 0;
}

} // namespace obre
