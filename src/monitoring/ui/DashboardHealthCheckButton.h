#pragma once

#include "monitoring/AppIssue.h"

#include <QAbstractButton>

#include <optional>

class QVariantAnimation;

namespace obre {

// "Check Health": a compact button that starts a dashboard's health check. It shows the last
// check's status as its icon, a spinner while a check runs (and is disabled then), and
// brightens while the pointer is over it. The dashboard runs the check and hands the state in.
class DashboardHealthCheckButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit DashboardHealthCheckButton(QWidget *parent = nullptr);

    void setState(bool isRunning, std::optional<HealthStatus> lastStatus);
    bool isRunning() const { return m_running; }
    // The icon shown when no check runs: "stethoscope" before any check and for unknown.
    QString iconName() const;
    QString iconColor() const;
    double hover() const { return m_hover; }
    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animateHover(double to);
    int leadingWidth() const;

    bool m_running = false;
    std::optional<HealthStatus> m_lastStatus;
    double m_hover = 0; // 0 … 1
    int m_spin = 0;
    QVariantAnimation *m_hoverAnimation;
    QVariantAnimation *m_spinner;
};

} // namespace obre
