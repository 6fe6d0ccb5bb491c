#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

// Host names picked out of recognised screen text, with what was dropped on the way.
struct HostCandidates {
    QStringList hosts; // reading order, as recognised, no two equal ignoring case
    // One per host; screen text names no host apart from itself, so these stay empty.
    QStringList names;
    qsizetype repeats = 0;
    qsizetype noise = 0;
    bool operator==(const HostCandidates &) const = default;
};

HostCandidates extractHostCandidates(const QString &text);
// The common start of the host names, as the first one spells it, without trailing digits
// and separators; none below two characters or for fewer than two names.
std::optional<QString> suggestSubgroup(const QStringList &hosts);
// True when the text holds something other than letters, marks, numbers, "-", "." and "_".
bool containsNonHostCharacters(const QString &text);

} // namespace obre
