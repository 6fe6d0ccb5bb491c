/*
 * Converts secret references between their text form and SecretRef, and credentials between JSON
 * and Credential. SecretRef::parse holds all the rules of the text form; readSecretRef passes
 * stored text through it and reports a refused text against the reader's key. Credential::read and
 * toJson build on that pair, so a parsed reference is written out in its normalised form.
 */
#include "runbooks/model/SecretRef.h"
#include "core/ValueHash.h"

#include "core/BlankText.h"
#include "runbooks/model/RunbookCoding.h"

namespace obre {

namespace {

// No "/" at either end, no run of them inside.
QString normalisedSlashes(const QString &text)
{
    // A slash is skipped at the start or after another slash, so at most one can be left at the
    // end and a single chop is enough: "//a///b//" becomes "a/b".
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'/' && (out.isEmpty() || out.endsWith(u'/')))
            continue;
        out.append(c);
    }
    if (out.endsWith(u'/'))
        out.chop(1);
    return out;
}

} // namespace

std::optional<SecretRef> SecretRef::parse(const QString &text)
{
    const QString trimmed = trimBlanks(text);
    // The last "#" splits the text, so a path may itself contain one: "a#b#c" gives path "a#b" and
    // field "c".
    const qsizetype hash = trimmed.lastIndexOf(u'#');
    if (hash < 0)
        return std::nullopt;
    SecretRef ref;
    ref.field = trimmed.mid(hash + 1);
    if (ref.field.isEmpty())
        return std::nullopt;
    QString locator = trimmed.left(hash);
    static const QString scheme = QStringLiteral("vault://");
    if (locator.startsWith(scheme, Qt::CaseInsensitive)) {
        locator.remove(0, scheme.size());
        while (locator.startsWith(u'/'))
            locator.remove(0, 1);
        const qsizetype slash = locator.indexOf(u'/');
        if (slash < 0)
            return std::nullopt;
        ref.mount = normalisedSlashes(locator.left(slash));
        ref.path = normalisedSlashes(locator.mid(slash + 1));
    } else {
        ref.path = normalisedSlashes(locator);
    }
    if (ref.path.isEmpty())
        return std::nullopt;
    return ref;
}

QString SecretRef::text() const
{
    const QString tail = path + u'#' + field;
    if (!mount.isEmpty())
        return QStringLiteral("vault://") + mount + u'/' + tail;
    // A leading blank would be trimmed away on parsing; behind a "/" it stays part of the path.
    return !path.isEmpty() && isBlank(path.front()) ? u'/' + tail : tail;
}

QString malformedSecretRefText(const QString &text)
{
    return QStringLiteral("Malformed SecretRef: '") + text
           + QStringLiteral("' (expected vault://mount/path#field or path#field)");
}

std::optional<SecretRef> readSecretRef(json::ObjectReader &r, std::string_view key)
{
    const auto text = r.text(key);
    if (!text)
        return std::nullopt;
    if (auto ref = SecretRef::parse(*text))
        return ref;
    runbookjson::failAt(r, key, json::DecodeError::dataCorrupted(malformedSecretRefText(*text)));
    return std::nullopt;
}

Credential Credential::read(json::ObjectReader &r)
{
    Credential c;
    c.id = runbookjson::uuid(r, "id");
    c.key = r.requiredText("key");
    // After a malformed text the read goes on with an empty reference. The failure is held by the
    // reader, not by the returned credential, and such a reference would be written as "#", which
    // parse refuses.
    if (runbookjson::require(r, "ref", json::type::string))
        c.ref = readSecretRef(r, "ref").value_or(SecretRef{});
    c.delivery = runbookjson::enumValue(r, "delivery", credentialDeliveryModes);
    c.description = r.text("description");
    return c;
}

QJsonObject Credential::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), runbookjson::uuidText(id));
    o.insert(QStringLiteral("key"), key);
    o.insert(QStringLiteral("ref"), ref.text());
    o.insert(QStringLiteral("delivery"), credentialDeliveryModes.toRaw(delivery));
    if (description)
        o.insert(QStringLiteral("description"), *description);
    return o;
}

size_t qHash(const SecretRef &ref, size_t seed)
{
    return hashFields(seed, ref.mount, ref.path, ref.field);
}

size_t qHash(const Credential &credential, size_t seed)
{
    // Covers the same fields as the defaulted equality, so equal credentials hash alike.
    return hashFields(seed, credential.id, credential.key, credential.ref, credential.delivery, credential.description);
}

} // namespace obre
