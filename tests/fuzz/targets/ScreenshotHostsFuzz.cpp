// The text a screenshot of a host table was recognised as, from which host names are picked.
#include "FuzzTarget.h"
#include "sessionimport/HostTextExtraction.h"

#include <QSet>

namespace obre::fuzz::screenshot_hosts {

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const HostCandidates found = extractHostCandidates(text);
    QSet<QString> seen;
    for (const QString &host : found.hosts) {
        if (host.isEmpty() || containsNonHostCharacters(host))
            return QStringLiteral("a host name \"%1\" holds what no host name does").arg(host);
        if (!text.contains(host))
            return QStringLiteral("a host name \"%1\" that is not in the text").arg(host);
        if (seen.contains(host.toLower()))
            return QStringLiteral("the host %1 twice").arg(host);
        seen << host.toLower();
    }
    if (found.repeats < 0 || found.noise < 0)
        return QStringLiteral("negative counts of what was dropped");
    // The common start of the names as the first spells it, without trailing digits and
    // separators.
    if (const auto subgroup = suggestSubgroup(found.hosts)) {
        if (subgroup->size() < 2 || found.hosts.size() < 2)
            return QStringLiteral("the subgroup \"%1\" for %2 hosts").arg(*subgroup).arg(found.hosts.size());
        if (!found.hosts.first().startsWith(*subgroup) || subgroup->back().isNumber()
            || QStringView(u".-_").contains(subgroup->back()))
            return QStringLiteral("the subgroup \"%1\" of %2").arg(*subgroup, found.hosts.first());
        for (const QString &host : found.hosts)
            if (!host.toLower().startsWith(subgroup->toLower()))
                return QStringLiteral("the subgroup \"%1\" is not the start of %2").arg(*subgroup, host);
    }
    return {};
}

} // namespace obre::fuzz::screenshot_hosts

OBRE_FUZZ_TARGET(screenshot_hosts)
