#include "activity/HistoryStore.h"

#include "platform/UserDefaults.h"

namespace obre {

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
    return const_cast<HistoryStore *>(this)->list(category);
}

void HistoryStore::addRecentValue(const QString &value, Category category)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return;
    QStringList next{trimmed};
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
    const QString prefix = trimmed.toLower();
    const QString exact = trimmed.normalized(QString::NormalizationForm_C);
    QStringList found;
    for (const QString &entry : values(category))
        if (entry.toLower().startsWith(prefix) && entry.normalized(QString::NormalizationForm_C) != exact)
            found << entry;
    return found;
}

} // namespace obre
