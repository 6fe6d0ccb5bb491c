/*
 * Maps environments to their stored text, display name and colour, and guesses one from a
 * session's naming. The text lookups go to the shared environments table, so only the colours and
 * the guessing rules are spelled out here.
 */
#include "model/EnvironmentID.h"

#include <QSet>

namespace obre {

QString toRaw(EnvironmentID environment)
{
    return environments.toRaw(environment);
}

template <>
std::optional<EnvironmentID> fromRaw<EnvironmentID>(QStringView raw)
{
    return environments.fromRaw(raw);
}

QString displayName(EnvironmentID environment)
{
    return environments.displayName(environment);
}

bool isBuiltInGroup(const QString &group)
{
    // Compared before upper-casing, so "local" is no built-in group while "prod" is.
    if (group == QStringLiteral("LOCAL"))
        return true;
    const QString upper = group.toUpper();
    for (EnvironmentID environment : allEnvironments) {
        if (upper == displayName(environment))
            return true;
    }
    return false;
}

QStringList displayNames(const QList<EnvironmentID> &environments)
{
    QStringList names;
    names.reserve(environments.size());
    for (EnvironmentID environment : environments)
        names << displayName(environment);
    return names;
}

static void collectWords(const QString &text, QSet<QString> &words)
{
    const QString lower = text.toLower();
    qsizetype start = -1;
    // Runs one step past the end so that a word reaching the last character is still closed and
    // stored.
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool inWord = i < lower.size() && lower.at(i).isLetterOrNumber();
        if (inWord && start < 0)
            start = i;
        else if (!inWord && start >= 0) {
            words.insert(lower.mid(start, i - start));
            start = -1;
        }
    }
}

EnvironmentID inferEnvironment(const QString &group, const QString &subgroup, const QString &name)
{
    QSet<QString> words;
    collectWords(group, words);
    collectWords(subgroup, words);
    collectWords(name, words);
    // Production is tested first, so it wins over the other words: "staging prod" gives prod. Only
    // whole words count, so "preprod" is staging and "products" falls through to dev.
    if (words.contains(QStringLiteral("prod")) || words.contains(QStringLiteral("production")))
        return EnvironmentID::prod;
    for (const char *word : {"staging", "stage", "preprod", "uat"})
        if (words.contains(QLatin1String(word)))
            return EnvironmentID::staging;
    return EnvironmentID::dev;
}

QString environmentColorHex(EnvironmentID environment)
{
    switch (environment) {
    case EnvironmentID::dev:
        return QStringLiteral("#48BB78");
    case EnvironmentID::staging:
        return QStringLiteral("#4A90D9");
    case EnvironmentID::prod:
        return QStringLiteral("#E74C3C");
    }
    // Reached only for a value outside the enumerators, which gets the dev colour.
    return QStringLiteral("#48BB78");
}

} // namespace obre
