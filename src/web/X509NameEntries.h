#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace obre {

// One attribute of a certificate's distinguished name, in the order the certificate writes
// them: its object identifier in dotted form and its value when that value is a text.
struct X509NameEntry {
    QString oid;
    std::optional<QString> text;
};

// The issuer name of a DER certificate, every attribute of every relative name in order;
// none when the bytes are not a certificate.
std::optional<QList<X509NameEntry>> x509IssuerEntries(const QByteArray &der);

} // namespace obre
