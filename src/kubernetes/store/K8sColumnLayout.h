#pragma once

#include "kubernetes/store/K8sKindTable.h"

#include <QHash>
#include <QObject>

#include <functional>

#include <memory>
#include <optional>

namespace obre {

class K8sKindRegistry;
class UserDefaults;

// One table's columns as the user arranged them: order, widths, the width the flexible column
// takes, and the sort column and direction. Every view of the table, in every cluster tab,
// shares it; it is kept in the settings under its key ("obre.k8s.cols." + key and the sort
// entries beside it). Main thread only.
class K8sColumnLayout : public QObject {
    Q_OBJECT
public:
    // The row padding on either side that the flexible width leaves out.
    static constexpr double rowPadding = 14;

    // Restores what is stored under the key, merged with the defaults.
    K8sColumnLayout(QString key, QList<K8sColumn> defaults, UserDefaults &settings, QObject *parent = nullptr);

    const QString &key() const { return m_key; }
    const QList<K8sColumn> &defaults() const { return m_defaults; }
    const QList<K8sColumn> &columns() const { return m_columns; }
    double resolvedFlexWidth() const { return m_resolvedFlexWidth; }
    // What the spare-taking column is drawn wider than its own width (or its label's).
    double spareWidth() const { return m_spareWidth; }
    const std::optional<QString> &sortColumnId() const { return m_sortColumnId; }
    bool sortAscending() const { return m_sortAscending; }

    // The column's width (60 for an unknown id) and its lower bound.
    double width(const QString &id) const;
    double minWidth(const QString &id) const;
    // The least width of the flexible column.
    double flexMinWidth() const;

    // The figures of the last flexible-width pass, for the layout probes.
    struct FlexFigures {
        double containerWidth = 0;
        double fixedSum = 0;
        double available = 0;
        double resolved = 0;
        double spare = 0; // given to the spare-taking column
    };
    const std::optional<FlexFigures> &lastFlex() const { return m_lastFlex; }

    // The width of the table area changed: the flexible column takes what the others leave,
    // from 280 to 480 (a "message" column: all of it, down to its own minimum), and a column
    // that takes the spare width what is left beyond 480. `shownWidths` gives the drawn
    // width of the other columns where it differs from their own (a header label wider than
    // its column).
    void updateFlex(double containerWidth, const std::function<double(const K8sColumn &)> &shownWidths = {});
    // Sets a column's width, never below its minimum; saved by `save()` when the drag ends.
    void resizeColumn(const QString &id, double width);
    // Puts the dragged column immediately before the target, and saves.
    void moveColumn(const QString &from, const QString &to);
    // Posted on the process's notification center, without user info, at every change of any
    // table's sort; it names no table.
    static inline const QString sortDidChangeNotification = QStringLiteral("obre.k8s.sortDidChange");

    // A click on a label: a new column sorts ascending, the sort column changes direction.
    // Announces the change (`sortChanged`, then the notification) before the layout is saved.
    void toggleSort(const QString &id);
    void save();

signals:
    void columnsChanged();
    void flexWidthChanged(double width);
    // Only this table's sort changed.
    void sortChanged(const QString &key);

private:
    void loadPersisted();
    const K8sColumn *find(const QString &id) const;

    QString m_key;
    QList<K8sColumn> m_defaults;
    QList<K8sColumn> m_columns;
    UserDefaults &m_settings;
    double m_resolvedFlexWidth = 300;
    double m_spareWidth = 0;
    std::optional<FlexFigures> m_lastFlex;
    std::optional<QString> m_sortColumnId;
    bool m_sortAscending = true;
};

// The one layout of each table, made on first use and kept for the run.
class K8sColumnLayouts {
public:
    explicit K8sColumnLayouts(UserDefaults &settings);
    ~K8sColumnLayouts();

    // The table's layout; the defaults count only when it is made.
    K8sColumnLayout &layout(const QString &key, const QList<K8sColumn> &defaults);
    K8sColumnLayout *find(const QString &key) const { return m_layouts.value(key); }
    QList<K8sColumnLayout *> all() const;
    // The layout of every table: each kind's page and the Helm tables, made where missing.
    QList<K8sColumnLayout *> allTables(const K8sKindRegistry &registry);

private:
    UserDefaults &m_settings;
    QHash<QString, K8sColumnLayout *> m_layouts;
    QList<K8sColumnLayout *> m_order;
};

} // namespace obre
