#pragma once

#include <QString>

#include <optional>

// Kubernetes resource quantities ("500m", "1.5Gi", "2E", "1e3"): a signed decimal number and
// one suffix, binary (Ki Mi Gi Ti Pi Ei), decimal (n u m k M G T P E) or an exponent
// (e3, E-2). The same rules hold for every resource; a text with any other suffix does not
// parse. Blanks and line breaks around the text are ignored. These are the cluster's own rules,
// so "m" is a thousandth for memory too: a cluster may report used memory as "1288490188800m",
// which is 1.2 GB, not 1.2 TB, and a text it would refuse ("7x", "1e3Ki") shows no figure.
namespace obre::kube {

// The quantity as a plain number ("1000m" is 1, "1Ki" is 1024).
std::optional<double> parseQuotaQuantity(const QString &text);
// The quantity in thousandths, the unit CPU is shown in ("250m" is 250, "2" is 2000).
std::optional<double> parseQuotaCPU(const QString &text);
// Powers of 1024: "512", "1.5Gi", "150Gi"; a value too large for 64 bits keeps its number.
QString formatQuotaBytes(double bytes);

} // namespace obre::kube
