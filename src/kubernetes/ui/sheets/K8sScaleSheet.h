#pragma once

#include <optional>

#include "kubernetes/workspace/K8sScale.h"

#include "platform/ui/Motion.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QUuid>

#include <QCoroTask>

#include <functional>

class QLabel;
class QFrame;
class QPushButton;
class QToolButton;

namespace obre {

class CountingLabel;

class KubernetesActionService;

// The arrow between the two figures: it comes in growing from 0.8 of its size as it fades in
// and leaves the same way back.
class K8sScaleArrow : public QWidget {
public:
    K8sScaleArrow(const QPixmap &symbol, Motion motion, QWidget *parent);
    void setShown(bool shown, bool animate);
    bool isShown() const { return m_shown.target().toDouble() > 0.0; }
    // 0 … 1: how far it has come in.
    double appearance() const { return m_shown.number(); }
    double drawnScale() const { return 0.8 + 0.2 * appearance(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_symbol;
    MotionValue m_shown;
};

// The sheet that changes a deployment's or stateful set's replica count: the current and
// the target count side by side, a stepper between 0 and 100, and "Scale to N".
// On a production cluster the user types PROD first. The write is tracked as an operation;
// closing the sheet while it runs does not cancel it.
class K8sScaleSheet : public QDialog {
    Q_OBJECT
public:
    struct Services {
        std::function<KubernetesAPIClient *(const QUuid &clusterId)> client;
        bool isProduction = false;
        // Title, message, the text to type, what runs once it was typed.
        std::function<void(const QString &, const QString &, const QString &, std::function<void()>)> confirmTyped;
        // Writes, tracks and audits the change; without it the sheet cannot scale.
        KubernetesActionService *actions = nullptr;
    };

    K8sScaleSheet(PendingScale pending, const QUuid &clusterId, Services services, QWidget *parent = nullptr);

    const PendingScale &pending() const { return m_pending; }
    const K8sScaleTarget &target() const { return m_target; }
    bool isScaling() const { return m_isScaling; }
    const QString &error() const { return m_error; }
    QToolButton *minusButton() const { return m_minus; }
    QToolButton *plusButton() const { return m_plus; }
    CountingLabel *stepperCount() const { return m_count; }
    CountingLabel *targetFigure() const { return m_targetFigure; }
    // The arrow between the figures, shown while the target differs from the current count.
    K8sScaleArrow *arrow() const { return m_arrow; }
    QPushButton *scaleButton() const { return m_scale; }
    QLabel *zeroWarning() const { return m_zeroWarning; }
    QLabel *errorLabel() const { return m_errorLabel; }

    // Asks for the production confirmation when needed, then writes.
    void scale();

signals:
    // Cancel, the close button or a write that succeeded: the workspace drops its request.
    void dismissed();

private:
    void setReplicas(qint64 replicas);
    void refresh();
    void send();
    static QCoro::Task<> run(QPointer<K8sScaleSheet> self, KubernetesActionService &actions, QUuid clusterId,
                             PendingScale pending, qint64 replicas);

    PendingScale m_pending;
    QUuid m_clusterId;
    Services m_services;
    K8sScaleTarget m_target;
    bool m_isScaling = false;
    QString m_error;
    CountingLabel *m_targetFigure;
    QLabel *m_targetCaption;
    K8sScaleArrow *m_arrow;
    QToolButton *m_minus;
    QToolButton *m_plus;
    CountingLabel *m_count;
    QLabel *m_zeroWarning;
    QFrame *m_zeroBox;
    QLabel *m_errorLabel;
    QFrame *m_errorBox;
    QPushButton *m_scale;
    QWidget *m_scaling;
    std::optional<bool> m_shownChanged;
    QWidget *m_figures;
    QWidget *m_stepper;
};

} // namespace obre
