/*
 * Keeps three lists of recent values in memory, read once from the user defaults and written back
 * one list at a time as values are added. Texts are compared in Unicode normal form C, so an
 * accented letter matches whether it was stored as one code point or two, but entries are kept and
 * returned as typed.
 */
#include "activity/HistoryStore.h"

#include "platform/UserDefaults.h"

#include <QTextBoundaryFinder>

namespace obre {

namespace {
// Both in the same normal form; the prefix must end between two characters of the text, so
// "cafe" does not begin "cafe\u0301".
bool beginsWithWholeCharacters(const QString &text, const QString &prefix)
{
    if (!text.startsWith(prefix))
        return false;
    if (text.size() == prefix.size())
        return true;
    // A grapheme boundary is needed here: a combining mark after the prefix belongs to the
    // prefix's last character.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(prefix.size());
    return characters.isAtBoundary();
}
} // namespace

HistoryStore::HistoryStore(UserDefaults &defaults)
    : m_defaults(defaults)
{
    for (Category category : {Category::hosts, Category::tunnelAddresses, Category::usernames})
        list(category) = m_defaults.stringListValue(key(category)).value_or(QStringList());
}

QString HistoryStore::key(Category category)
{
    switch (category) {
    case Category::hosts:
        return QStringLiteral("history.hosts");
    case Category::tunnelAddresses:
        return QStringLiteral("history.tunnelAddresses");
    case Category::usernames:
        break;
    }
    return QStringLiteral("history.usernames");
}

QStringList &HistoryStore::list(Category category)
{
    switch (category) {
    case Category::hosts:
        return m_hosts;
    case Category::tunnelAddresses:
        return m_tunnelAddresses;
    case Category::usernames:
        break;
    }
    return m_usernames;
}

const QStringList &HistoryStore::values(Category category) const
{
    // The cast only shares the lookup; list() itself changes nothing.
    return const_cast<HistoryStore *>(this)->list(category);
}

void HistoryStore::addRecentValue(const QString &value, Category category)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return;
    QStringList next{trimmed};
    // Letter case counts here: "Web" and "web" are two entries. Adding "b" to a, b, c gives b, a,
    // c.
    for (const QString &entry : list(category))
        if (entry.normalized(QString::NormalizationForm_C) != trimmed.normalized(QString::NormalizationForm_C))
            next << entry;
    if (next.size() > limit)
        next.resize(limit);
    list(category) = next;
    m_defaults.setValue(key(category), next);
}

QStringList HistoryStore::suggestions(const QString &input, Category category) const
{
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString exact = trimmed.normalized(QString::NormalizationForm_C);
    // Lowering the case can break the normal form, so it is applied again.
    const QString prefix = exact.toLower().normalized(QString::NormalizationForm_C);
    QStringList found;
    for (const QString &entry : values(category)) {
        const QString canonical = entry.normalized(QString::NormalizationForm_C);
        // The input itself is left out by exact case, so typing "web" still offers "Web".
        if (canonical != exact
            && beginsWithWholeCharacters(canonical.toLower().normalized(QString::NormalizationForm_C), prefix))
            found << entry;
    }
    return found;
}

} // namespace obre
