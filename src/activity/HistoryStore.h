#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

class UserDefaults;

// The values typed into connection forms lately: host names, tunnel addresses and user names,
// each list most recent first, at most 50 entries, kept whole in the user defaults under the
// category's key. Forms record a value when they save; completing fields read suggestions.
// UI thread only.
class HistoryStore {
public:
    enum class Category { hosts, tunnelAddresses, usernames };
    static constexpr int limit = 50;

    explicit HistoryStore(UserDefaults &defaults);

    // "history.hosts", "history.tunnelAddresses", "history.usernames".
    static QString key(Category category);

    const QStringList &values(Category category) const;
    const QStringList &hosts() const { return values(Category::hosts); }
    const QStringList &tunnelAddresses() const { return values(Category::tunnelAddresses); }
    const QStringList &usernames() const { return values(Category::usernames); }

    // Trimmed, moved to the front, held once, cut to the limit, and written under the
    // category's key alone. A blank value changes and writes nothing.
    void addRecentValue(const QString &value, Category list);
    // The entries beginning with the trimmed input in any letter case, except the input
    // itself, in list order. Nothing for a blank input.
    QStringList suggestions(const QString &input, Category category) const;

private:
    QStringList &list(Category category);

    UserDefaults &m_defaults;
    QStringList m_hosts;
    QStringList m_tunnelAddresses;
    QStringList m_usernames;
};

} // namespace obre
