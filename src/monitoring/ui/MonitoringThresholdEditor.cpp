/*
 * Shows a warning and a critical level for each metric, with arrow buttons that change them in a
 * shared store. Data goes one way round: a click calls step(), which sends a new set to the store,
 * the store's thresholdsChanged signal calls refresh(), and refresh() rewrites the labels from the
 * store. Labels therefore follow changes made elsewhere too, and the editor keeps no level of its
 * own. It holds the store by reference, so the store must outlive it. Labels and buttons are found
 * again by object name, not through member pointers.
 */
#include "monitoring/ui/MonitoringThresholdEditor.h"

#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "platform/ui/Symbols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

namespace {

// Gives the name that ties a metric's level to its widgets. The value label bears the key itself,
// the raw metric name plus .warning or .critical, and the arrows add .up or .down. Those two
// endings are written both in the constructor and in stepButton() and must agree, or the lookup
// finds nothing.
QString levelKey(MonitoringMetricKind kind, bool critical)
{
    return monitoringMetricKinds.toRaw(kind) + (critical ? QStringLiteral(".critical") : QStringLiteral(".warning"));
}

} // namespace

MonitoringThresholdEditor::MonitoringThresholdEditor(MonitoringThresholdStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setFixedWidth(340);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QVBoxLayout;
    header->setSpacing(3);
    header->addWidget(monitoringLabel(QStringLiteral("Alert Thresholds"), 13, QFont::DemiBold, MonitoringColors::primaryText, this));
    auto *subtitle = monitoringLabel(QStringLiteral("Applies to Monitoring health and the Issues raised for these hosts."), 11,
                                     QFont::Normal, MonitoringColors::mutedText, this);
    subtitle->setWordWrap(true);
    header->addWidget(subtitle);
    column->addLayout(header);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const MonitoringMetricKind kind : allMonitoringMetricKinds) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *label = new QWidget(this);
        // Each metric has its own row layout, so a fixed width here is what lines the controls up
        // from row to row.
        label->setFixedWidth(96);
        auto *labelRow = new QHBoxLayout(label);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(5);
        auto *symbol = new QLabel(label);
        symbol->setPixmap(Symbols::icon(symbolName(kind), QColor(MonitoringColors::secondaryText)).pixmap(13, 13));
        labelRow->addWidget(symbol);
        labelRow->addWidget(monitoringLabel(title(kind), 12, QFont::Normal, MonitoringColors::primaryText, label));
        labelRow->addStretch();
        row->addWidget(label);

        for (const bool critical : {false, true}) {
            auto *control = new QWidget(this);
            auto *line = new QHBoxLayout(control);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(5);
            line->addWidget(monitoringLabel(critical ? QStringLiteral("Crit") : QStringLiteral("Warn"), 10, QFont::DemiBold,
                                            critical ? MonitoringColors::red : MonitoringColors::amber, control, 0.3));
            // Left empty until refresh() at the end of the constructor fills it in.
            auto *value = monitoringLabel(QString(), 12, QFont::Medium, MonitoringColors::primaryText, control);
            value->setObjectName(levelKey(kind, critical));
            value->setFixedWidth(36);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(value);
            auto *stepper = new QWidget(control);
            auto *buttons = new QVBoxLayout(stepper);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->setSpacing(0);
            for (const bool up : {true, false}) {
                auto *button = new QToolButton(stepper);
                button->setObjectName(levelKey(kind, critical) + (up ? QStringLiteral(".up") : QStringLiteral(".down")));
                button->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
                button->setFixedSize(16, 10);
                // Holding an arrow down repeats clicked, and each repeat is one step and one call
                // to the store.
                button->setAutoRepeat(true);
                button->setAccessibleName(QStringLiteral("%1 %2 %3")
                                              .arg(up ? QStringLiteral("Raise") : QStringLiteral("Lower"), title(kind),
                                                   critical ? QStringLiteral("critical") : QStringLiteral("warning")));
                // kind, critical and up are captured by value because the loop variables are gone
                // by the time of a click.
                connect(button, &QToolButton::clicked, this, [this, kind, critical, up] { step(kind, critical, up ? 1 : -1); });
                buttons->addWidget(button);
            }
            line->addWidget(stepper);
            line->addStretch();
            // Both controls have stretch 1 and share what is left of the row: 340 less margins of
            // 32, the label's 96 and two gaps of 8 is 196, or 98 each while their contents fit.
            row->addWidget(control, 1);
        }
        rows->addLayout(row);
    }
    column->addLayout(rows);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *reset = new QPushButton(QStringLiteral("Reset to defaults"), this);
    reset->setObjectName(QStringLiteral("ResetThresholds"));
    reset->setFlat(true);
    reset->setCursor(Qt::PointingHandCursor);
    reset->setFont(monitoringFont(11));
    reset->setStyleSheet(QStringLiteral("QPushButton { color: #A0A0A0; border: none; background: transparent; }"));
    connect(reset, &QPushButton::clicked, this, [this] { (void)m_store.setThresholds(MonitoringThresholds::defaults()); });
    bottom->addWidget(reset);
    column->addLayout(bottom);

    connect(&m_store, &MonitoringThresholdStore::thresholdsChanged, this, &MonitoringThresholdEditor::refresh);
    // Connecting does not deliver the present levels, so the first fill is done by hand.
    refresh();
}

QToolButton *MonitoringThresholdEditor::stepButton(MonitoringMetricKind kind, bool critical, bool up) const
{
    return findChild<QToolButton *>(levelKey(kind, critical) + (up ? QStringLiteral(".up") : QStringLiteral(".down")));
}

QString MonitoringThresholdEditor::valueText(MonitoringMetricKind kind, bool critical) const
{
    const QLabel *label = findChild<QLabel *>(levelKey(kind, critical));
    return label ? label->text() : QString();
}

void MonitoringThresholdEditor::refresh()
{
    for (const MonitoringMetricKind kind : allMonitoringMetricKinds) {
        const MonitoringThreshold &t = m_store.thresholds().threshold(kind);
        for (const bool critical : {false, true}) {
            if (auto *label = findChild<QLabel *>(levelKey(kind, critical)))
                label->setText(thresholdValueText(critical ? t.critical : t.warning));
        }
    }
}

void MonitoringThresholdEditor::step(MonitoringMetricKind kind, bool critical, int delta)
{
    const MonitoringThresholds current = m_store.thresholds();
    const MonitoringThreshold &t = current.threshold(kind);
    // The stepper moves the stored level by whole steps within 1 … 100; a fraction is kept.
    const double value = std::clamp((critical ? t.critical : t.warning) + delta, 1.0, 100.0);
    (void)m_store.setThresholds(critical ? withCritical(current, kind, value) : withWarning(current, kind, value));
}

} // namespace obre

#include "moc_MonitoringThresholdEditor.cpp"
