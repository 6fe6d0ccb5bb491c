// The issuer name read from a certificate's own bytes (a TLS server sends them).
#include "FuzzTarget.h"
#include "web/X509NameEntries.h"

namespace obre::fuzz::x509_issuer {

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const QByteArray der(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto entries = x509IssuerEntries(der);
    if (!entries)
        return {};
    // Bytes after the certificate are not part of it: the same name is read without them.
    const auto again = x509IssuerEntries(der + QByteArray(16, '\0'));
    if (!again || again->size() != entries->size())
        return QStringLiteral("trailing bytes changed the issuer name");
    return {};
}

} // namespace obre::fuzz::x509_issuer

OBRE_FUZZ_TARGET(x509_issuer)
