#pragma once

#include "runbooks/workbench/RunbookTargetEntries.h"

#include <QFont>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace obre {

class HostInventoryService;
class Inventory;
class KubernetesStore;
class RunbookWorkspaceState;
class SessionFingerprintService;

// Where the operator ticks what a runbook runs against: this computer, saved SSH, RDP and
// Telnet sessions and saved clusters, narrowed by a search and environment chips. Rows that
// cannot run the pipeline are shown but disabled; a ticked row that stops fitting the pipeline
// stays ticked (the run leaves it out) until Clear. Edits the workbench's selection only.
class RunbookTargetPickerView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        Inventory *sessions = nullptr;              // required
        RunbookWorkspaceState *workspace = nullptr; // required: owns the selection
        KubernetesStore *clusters = nullptr;
        SessionFingerprintService *fingerprints = nullptr;
        HostInventoryService *hostInventory = nullptr;
    };

    RunbookTargetPickerView(Services services, RunbookCapabilities pipelineCapabilities, QWidget *parent = nullptr);

    // The run targets of a selection, as the workbench starts a run with them.
    static QList<RunbookResolvedTarget> resolveTargets(const QSet<TargetIdent> &selected, const Inventory &sessions,
                                                       const KubernetesStore *clusters);
    static QList<RunbookClusterChoice> clusterChoices(const KubernetesStore *clusters);
    // A row's title in the width: one line when it fits, else broken (between words where it
    // can) onto a second line, which ends in "…" when even two lines are too short.
    static QString rowTitleLines(const QString &title, const QFont &font, int width);

    void setPipelineCapabilities(RunbookCapabilities capabilities);
    void setEnvironmentFilter(std::optional<EnvironmentID> environment);
    std::optional<EnvironmentID> environmentFilter() const { return m_envFilter; }
    void setQuery(const QString &query);
    QList<TargetEntry> allEntries() const;
    QList<TargetEntry> visibleEntries() const;
    QList<TargetEntry> selectableEntries() const;
    void toggleEntry(const TargetEntry &entry);
    void toggleAllSelectable();
    void clearSelection();

    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *clearButton() const { return m_clear; }
    QLabel *countLabel() const { return m_count; }

    // The rows made so far: they are made in batches as the list is scrolled towards its end.
    qsizetype builtRowCount() const { return m_built; }

private:
    static constexpr qsizetype rowsPerBatch = 40;

    void redraw();
    void buildRowsUpTo(qsizetype count);
    QWidget *buildRow(const TargetEntry &entry, bool selected, bool compatible);

    Services m_services;
    RunbookCapabilities m_needs;
    std::optional<EnvironmentID> m_envFilter;
    QString m_query;
    std::optional<QSet<TargetIdent>> m_drawnSelection;
    QLineEdit *m_search = nullptr;
    QWidget *m_chips = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<TargetEntry> m_visible; // the rows the list shows, of which the first m_built are made
    qsizetype m_built = 0;
    QLabel *m_count = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clear = nullptr;
};

} // namespace obre
