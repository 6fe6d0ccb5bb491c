#pragma once

#include <QRegularExpression>
#include <QString>

#include <vector>

namespace obre::redaction {

struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

// The rules the console and the audit log share, each writing `marker` in place of a secret:
// secret-looking query parameters, JSON values of sensitive keys, Authorization header values,
// "password: value" and "<key word>=value". Values already replaced are left alone.
std::vector<Rule> sharedRules(const QString &marker);

// Applies the rules in order (each rule must need a ":" or an "=" to match); `changed` (when given) tells whether any
// of them changed the text.
QString apply(const std::vector<Rule> &rules, const QString &text, bool *changed = nullptr);

} // namespace obre::redaction
