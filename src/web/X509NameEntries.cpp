#include "web/X509NameEntries.h"

#include <QByteArrayView>

namespace obre {

namespace {

struct Element {
    quint8 tag = 0;
    QByteArrayView content;
    QByteArrayView rest;
};

std::optional<Element> readElement(QByteArrayView data)
{
    if (data.size() < 2)
        return std::nullopt;
    const quint8 tag = quint8(data[0]);
    qsizetype length = quint8(data[1]);
    qsizetype at = 2;
    if (length & 0x80) {
        const int count = int(length & 0x7f);
        if (count == 0 || count > 4 || data.size() < 2 + count)
            return std::nullopt;
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | quint8(data[2 + i]);
        at += count;
    }
    if (length < 0 || length > data.size() - at)
        return std::nullopt;
    return Element{tag, data.sliced(at, length), data.sliced(at + length)};
}

QString dottedOid(QByteArrayView bytes)
{
    QStringList arcs;
    quint64 value = 0;
    bool first = true;
    for (const char byte : bytes) {
        value = (value << 7) | (quint8(byte) & 0x7f);
        if (quint8(byte) & 0x80)
            continue;
        if (first) {
            const quint64 top = value < 80 ? value / 40 : 2;
            arcs << QString::number(top) << QString::number(value - top * 40);
            first = false;
        } else {
            arcs << QString::number(value);
        }
        value = 0;
    }
    return arcs.join(QLatin1Char('.'));
}

// The string types a name's value may have; anything else is not a text.
std::optional<QString> textOf(const Element &value)
{
    const QByteArrayView bytes = value.content;
    switch (value.tag) {
    case 0x0C: // UTF8String
    case 0x12: // NumericString
    case 0x13: // PrintableString
    case 0x16: // IA5String
    case 0x1A: // VisibleString
        return QString::fromUtf8(bytes);
    case 0x14: // TeletexString
        return QString::fromLatin1(bytes);
    case 0x1E: { // BMPString: UTF-16, big-endian
        QString text;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text.append(QChar(char16_t((quint8(bytes[i]) << 8) | quint8(bytes[i + 1]))));
        return text;
    }
    case 0x1C: { // UniversalString: UCS-4, big-endian
        QList<char32_t> units;
        for (qsizetype i = 0; i + 3 < bytes.size(); i += 4)
            units << ((char32_t(quint8(bytes[i])) << 24) | (char32_t(quint8(bytes[i + 1])) << 16)
                      | (char32_t(quint8(bytes[i + 2])) << 8) | char32_t(quint8(bytes[i + 3])));
        return QString::fromUcs4(units.constData(), units.size());
    }
    default:
        return std::nullopt;
    }
}

constexpr quint8 sequence = 0x30;
constexpr quint8 set = 0x31;

} // namespace

std::optional<QList<X509NameEntry>> x509IssuerEntries(const QByteArray &der)
{
    const auto certificate = readElement(der);
    if (!certificate || certificate->tag != sequence)
        return std::nullopt;
    const auto tbs = readElement(certificate->content);
    if (!tbs || tbs->tag != sequence)
        return std::nullopt;
    // version [0] (optional), serial number, signature algorithm, then the issuer.
    auto field = readElement(tbs->content);
    if (field && field->tag == 0xA0)
        field = readElement(field->rest);
    if (!field)
        return std::nullopt;
    const auto algorithm = readElement(field->rest);
    if (!algorithm)
        return std::nullopt;
    const auto issuer = readElement(algorithm->rest);
    if (!issuer || issuer->tag != sequence)
        return std::nullopt;
    QList<X509NameEntry> entries;
    for (QByteArrayView names = issuer->content; !names.isEmpty();) {
        const auto relative = readElement(names);
        if (!relative || relative->tag != set)
            return std::nullopt;
        names = relative->rest;
        for (QByteArrayView attributes = relative->content; !attributes.isEmpty();) {
            const auto attribute = readElement(attributes);
            if (!attribute || attribute->tag != sequence)
                return std::nullopt;
            attributes = attribute->rest;
            const auto oid = readElement(attribute->content);
            if (!oid || oid->tag != 0x06)
                return std::nullopt;
            const auto value = readElement(oid->rest);
            if (!value)
                return std::nullopt;
            entries.append({dottedOid(oid->content), textOf(*value)});
        }
    }
    return entries;
}

} // namespace obre
