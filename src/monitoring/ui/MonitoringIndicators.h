#pragma once

#include "monitoring/HostHealth.h"
#include "monitoring/ui/MonitoringPainting.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPainter;
class QTimer;

namespace obre {

// A disc in the state's colour; a ring when the reading is stale.
class MonitoringHealthDot : public QWidget {
    Q_OBJECT
public:
    MonitoringHealthDot(MonitoringHealthState state, bool isStale, double size, QWidget *parent = nullptr);
    void setState(MonitoringHealthState state, bool isStale);

    QSize sizeHint() const override;
    // Draws a dot into a square, as list rows do.
    static void paint(QPainter &painter, const QRectF &circle, MonitoringHealthState state, bool isStale);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MonitoringHealthState m_state;
    bool m_isStale;
    double m_size;
};

// The state's symbol and title in capitals ("· STALE" after it when stale), in a
// bordered capsule of the state's colour.
class MonitoringHealthBadge : public MonitoringPanel {
    Q_OBJECT
public:
    MonitoringHealthBadge(MonitoringHealthState state, bool isStale, QWidget *parent = nullptr);
};

// How old the host's reading is ("Updated 2m ago"), redrawn every 15 seconds; "Probing…"
// or "Updating…" while a probe runs; the first reason while the host never answered.
class MonitoringFreshnessLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr int redrawMs = 15000;

    MonitoringFreshnessLabel(HostHealthSnapshot snapshot, bool isUpdating, double size, QWidget *parent = nullptr);
    void setSnapshot(HostHealthSnapshot snapshot, bool isUpdating);
    // The clock the age is read against (tests).
    void setClock(std::function<QDateTime()> now);
    QString text() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void redraw();

    HostHealthSnapshot m_snapshot;
    bool m_isUpdating;
    double m_size;
    std::function<QDateTime()> m_now;
    QTimer *m_timer;
    QWidget *m_spinner;
    QLabel *m_symbol;
    QLabel *m_text;
};

// The reasons behind a judgement, one row each with its state's symbol; nothing at all
// when there are none.
class MonitoringReasonList : public MonitoringPanel {
    Q_OBJECT
public:
    explicit MonitoringReasonList(const QList<MonitoringHealthReason> &reasons, QWidget *parent = nullptr);
};

// One button of an action bar.
struct MonitoringAction {
    QString id;
    QString icon;
    QString label;
    bool isProminent = false;
    std::function<void()> run;
};

// A row of plain buttons at the leading edge; nothing at all without actions.
class MonitoringActionBar : public QWidget {
    Q_OBJECT
public:
    explicit MonitoringActionBar(const QList<MonitoringAction> &actions, QWidget *parent = nullptr);
};

} // namespace obre
