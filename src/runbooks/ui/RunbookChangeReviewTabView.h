#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "platform/ui/RevealArea.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace obre {

class HostInventoryService;

class SessionFingerprintService;

class RunbookWorkspaceState;

// The page on which an operator looks over one runbook change before it runs: the targets,
// steps and commands frozen in the change (what will run, not the workbench's current
// pipeline or targets), its blast radius, the approval form while it waits for approval, the
// last review error and the execution details. The buttons that move the change on belong
// to the workbench.
class RunbookChangeReviewTabView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RunbookWorkspaceState *workspace = nullptr;        // required
        RunbookChangeCoordinator *coordinator = nullptr;   // required
        // A session's fingerprint and probed inventory for its icon; the plain icon without them.
        SessionFingerprintService *fingerprints = nullptr;
        HostInventoryService *hostInventory = nullptr;
        // A saved session by id, for its icon, address and environment badge.
        std::function<std::optional<Session>(const QUuid &)> findSession;
        // A saved cluster by id, for its provider's icon.
        std::function<std::optional<KubernetesClusterRecord>(const QUuid &)> findCluster;
    };

    static constexpr int contentMaxWidth = 640;

    RunbookChangeReviewTabView(QUuid changeId, QString projectName, Services services, QWidget *parent = nullptr);
    ~RunbookChangeReviewTabView() override;

    bool detailsExpanded() const { return m_detailsExpanded; }
    // The execution details' rows as they open and fold; none while folded.
    RevealArea *detailsArea() const { return m_detailsArea; }
    void toggleDetails();

protected:
    void showEvent(QShowEvent *event) override;

private:
    class Looks;

    RunbookChangeCoordinator &coordinator() const;
    void prepareReview();
    void refresh();
    void rebuild(const RunbookChange *change);
    // Whether the page draws the two alike: its sections, the approval form, and the
    // details' state and times while they are unfolded.
    bool drawsAlike(const std::optional<RunbookChange> &a, const std::optional<RunbookChange> &b) const;
    void syncApprovalInputs();

    QWidget *reviewHeader();
    QWidget *targetSection(const RunbookChange &change);
    QWidget *stepSection(const RunbookChange &change);
    QWidget *commandSection(const RunbookChange &change);
    QWidget *impactSection(const RunbookBlastRadius &radius);
    QWidget *approvalSection();
    QWidget *errorBanner(const QString &message);
    QWidget *executionDetails(const RunbookChange &change);
    QWidget *preparingPlaceholder();
    QWidget *targetIcon(const RunbookChangeTarget &target, const std::optional<Session> &session);

    QUuid m_changeId;
    QString m_projectName;
    Services m_services;
    bool m_detailsExpanded = false;
    bool m_revealDetails = false; // the next build opens the details with their motion
    QPointer<RevealArea> m_detailsArea;
    QPointer<QLabel> m_detailsChevron;
    QWidget *m_columnWidget = nullptr;
    QVBoxLayout *m_column = nullptr;
    // The looks of what the column shows, while it is built.
    std::unique_ptr<Looks> m_looks;
    // What the column shows now (the latest change, drawn alike); it is built again only when
    // what it draws of these changes.
    std::optional<RunbookChange> m_shownChange;
    std::optional<QString> m_shownError;
    bool m_built = false;
    QCheckBox *m_confirm = nullptr;
    QLineEdit *m_reason = nullptr;
};

} // namespace obre
