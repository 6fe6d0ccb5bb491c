/*
 * Splits a text ending in a SHA-256 digest into its head and 32 raw bytes, and joins them again.
 * splitAt() accepts just the digits that toString() writes back unchanged, and readDigest() relies
 * on that check.
 */
#include "core/DigestText.h"

namespace obre {

namespace {

constexpr std::string_view algorithm = "sha256:";
constexpr char hexDigits[] = "0123456789abcdef";

int digitValue(char c)
{
    // Upper-case digits give -1, since toString() writes lower case and could not restore them.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

DigestText::DigestText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    *this = fromUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())), [&](std::string_view part) {
        // When no digest was split off, the caller's QString is kept and shared instead of being
        // decoded again.
        return part.size() == std::size_t(utf8.size()) ? text : QString::fromUtf8(part.data(), qsizetype(part.size()));
    });
}

std::size_t DigestText::splitAt(std::string_view utf8)
{
    constexpr std::size_t hexLength = 2 * digestBytes;
    // A match needs at least 7 + 64 = 71 bytes, so a real split is never below 7 and 0 is free to
    // mean no digest.
    if (utf8.size() < algorithm.size() + hexLength)
        return 0;
    const std::size_t split = utf8.size() - hexLength;
    if (utf8.substr(split - algorithm.size(), algorithm.size()) != algorithm)
        return 0;
    for (const char c : utf8.substr(split))
        if (digitValue(c) < 0)
            return 0;
    return split;
}

void DigestText::readDigest(std::string_view hex, Digest &digest)
{
    // The first digit is the high half: "a3" becomes 10 << 4 | 3 = 163.
    for (std::size_t i = 0; i < digestBytes; ++i)
        digest[i] = std::uint8_t(digitValue(hex[2 * i]) << 4 | digitValue(hex[2 * i + 1]));
}

QString DigestText::toString() const
{
    if (!m_hasDigest)
        return m_head;
    QString text;
    text.reserve(m_head.size() + qsizetype(2 * digestBytes));
    text += m_head;
    for (const std::uint8_t byte : m_digest) {
        text += QLatin1Char(hexDigits[byte >> 4]);
        text += QLatin1Char(hexDigits[byte & 0xf]);
    }
    return text;
}

} // namespace obre
