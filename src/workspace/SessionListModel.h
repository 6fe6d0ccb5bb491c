#pragma once

#include "workspace/SessionListInputs.h"

#include <QAbstractItemModel>
#include <QSet>

namespace obre {

// The grouped session list as one flat list of rows: section headers followed by their
// sessions, or the ranked matches while a filter is typed. Holds the collapse state; the
// inputs are replaced as a whole.
class SessionListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class RowKind { favoritesHeader, groupHeader, subgroupHeader, session };
    enum Role {
        KindRole = Qt::UserRole + 1,
        SectionKeyRole, // the collapse key of a header; of the row's section for a session
        GroupRole,
        SubgroupRole,
        ColorRole, // accent hex
        CountRole,
        CollapsedRole,
        BuiltInRole,
        SessionIdRole,
        SessionRole, // the Session
        ActiveRole,  // the row stands for the selected tab
        IndentRole,  // 0 at the top level, 1 in a subgroup
    };

    explicit SessionListModel(QObject *parent = nullptr);

    void setInputs(const SessionListInputs &inputs);
    const SessionListInputs &inputs() const { return m_inputs; }
    void setFilterText(const QString &text);
    const QString &filterText() const { return m_filterText; }
    bool isSearching() const;
    bool hasMatches() const { return !isSearching() || !m_rows.isEmpty(); }

    void toggleCollapsed(const QString &key);
    // Collapses every group, or expands everything when something is collapsed.
    void toggleAllGroups();
    const QSet<QString> &collapsedSections() const { return m_collapsed; }
    QList<Session> visibleSessionsInOrder() const { return obre::visibleSessionsInOrder(m_inputs, m_collapsed); }

    const Session *sessionAt(int row) const;
    int rowOfSession(const QUuid &id) const; // first row, -1 when not listed

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void collapsedSectionsChanged();

private:
    struct Row {
        RowKind kind = RowKind::session;
        QString key;
        QString group;
        QString subgroup;
        QString colorHex;
        int count = 0;
        int sessionIndex = -1;
        int indent = 0;
    };
    void rebuild();
    void appendGroup(const QString &group, const QHash<QString, QHash<QString, QList<int>>> &byGroup);

    SessionListInputs m_inputs;
    QString m_filterText;
    QSet<QString> m_collapsed;
    QList<Row> m_rows;
};

} // namespace obre
