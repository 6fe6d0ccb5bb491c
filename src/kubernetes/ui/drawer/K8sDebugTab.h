#pragma once

#include "kubernetes/client/K8sDebugLog.h"

#include <QWidget>

#include <optional>

class QButtonGroup;
class QLineEdit;
class QTextBrowser;
class QToolButton;

namespace obre {

// The lines of the log a filter keeps, oldest first: of one level when given, and whose
// message holds `search` (any case) when it is not empty.
QList<K8sDebugLog::Entry> k8sDebugFilter(const QList<K8sDebugLog::Entry> &entries,
                                         std::optional<K8sDebugLog::Level> level, const QString &search);

// The drawer's Debug tab: the Kubernetes debug log with a text filter, level chips and
// Clear, following the newest line.
class K8sDebugTab : public QWidget {
    Q_OBJECT
public:
    explicit K8sDebugTab(K8sDebugLog &log, QWidget *parent = nullptr);

    void setFilterLevel(std::optional<K8sDebugLog::Level> level);
    // Every level and no search, as the tab first shows (it is shown again after another tab).
    void startOver();
    std::optional<K8sDebugLog::Level> filterLevel() const { return m_level; }
    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearSearchButton() const { return m_clearSearch; }
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *levelChip(std::optional<K8sDebugLog::Level> level) const;
    QTextBrowser *lines() const { return m_lines; }
    // The entries shown now.
    const QList<K8sDebugLog::Entry> &shown() const { return m_shown; }

private:
    void reload();
    void restyleChips();

    K8sDebugLog &m_log;
    std::optional<K8sDebugLog::Level> m_level;
    QLineEdit *m_search;
    QToolButton *m_clearSearch;
    QToolButton *m_clear;
    QList<QToolButton *> m_chips;
    QTextBrowser *m_lines;
    QList<K8sDebugLog::Entry> m_shown;
    bool m_reloadPending = false;
};

} // namespace obre
