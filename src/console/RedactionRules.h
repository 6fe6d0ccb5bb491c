#pragma once

#include <QRegularExpression>
#include <QString>

#include <vector>

namespace obre::redaction {

// A match's first capture group is the context that stays (a key, a header name); the rest
// of the match is the secret, replaced by `replacement`.
struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

// The value of "password: value" and "<key word>=value": up to a blank, or to a query
// parameter that follows ("password=S&client_secret=x"), which the query rule then takes.
inline const QString assignedValue = QStringLiteral("(?:[^\\s&]|&(?![^=&\\s#?]+=))+");

// The rules the console and the audit log share, each writing `marker` in place of a secret:
// secret-looking query parameters, JSON values of sensitive keys, Authorization header values,
// "password: value" and "<key word>=value". Values already replaced are left alone.
std::vector<Rule> sharedRules(const QString &marker);

// Finds every secret on the original text, also where one match starts inside another, then
// replaces them in one pass, so that one secret's value can't swallow the key of the next.
// Secrets that overlap or touch become one replacement. Each rule must need a ":" or an "="
// to match. `changed` (when given) tells whether the text changed.
QString apply(const std::vector<Rule> &rules, const QString &text, bool *changed = nullptr);

} // namespace obre::redaction
