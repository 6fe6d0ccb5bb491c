#include "runbooks/ui/RunbookPipelineDiagramView.h"

#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FilledBackground.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

const QColor activeBlue{0x3B, 0x82, 0xF6};

// A step's box: background and border by whether it is active, the runtime's stripe along the
// leading edge, all inside a 7-point rounded rectangle.
class StepBox : public QAbstractButton {
public:
    StepBox(QColor accent, bool active, QWidget *parent) : QAbstractButton(parent), m_accent(accent), m_active(active)
    {
        setFixedWidth(200);
    }
    bool isActiveStep() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath shape;
        shape.addRoundedRect(box, 7, 7);
        painter.fillPath(shape, m_active ? P::withOpacity(activeBlue, 0.1) : P::background);
        painter.setPen(QPen(m_active ? activeBlue : P::line, m_active ? 1.5 : 1));
        painter.drawPath(shape);
        // The runtime's stripe lies over the border along the whole leading edge, its ends
        // rounded with the box's corners.
        QPainterPath outer;
        outer.addRoundedRect(QRectF(rect()), 7, 7);
        painter.setClipPath(outer);
        painter.fillRect(QRectF(0, 0, 2, height()), m_accent);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(200, 90); }

private:
    QColor m_accent;
    bool m_active;
};

// The connector's line: 22 points long, 1.5 thick, centred in its height.
class ConnectorLine : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(0, (height() - 1.5) / 2, width(), 1.5), P::line);
    }
};

// The index badge reads 10-point semibold, the script badge 9-point medium.
QWidget *badge(const QString &text, const QColor &fill, const QColor &border, QWidget *parent, qreal size = 9,
               QFont::Weight weight = QFont::Medium)
{
    auto *box = new RoundedBox(fill, border, 3, parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(5, 1, 5, 1);
    row->addWidget(P::label(text, size, weight, P::muted, box));
    return box;
}

} // namespace

QString RunbookPipelineDiagramView::scriptBadge(const QString &script)
{
    if (script.isEmpty())
        return QStringLiteral("empty");
    const qsizetype lines = script.count(u'\n') + 1;
    return QString::number(lines) + (lines == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"));
}

QString RunbookPipelineDiagramView::indexText(qsizetype index)
{
    return QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

RunbookPipelineDiagramView::RunbookPipelineDiagramView(RunbookPipeline pipeline, RunbookWorkspaceState *workspace,
                                                       QWidget *parent)
    : QWidget(parent), m_pipeline(std::move(pipeline)), m_workspace(workspace)
{
    setObjectName(QStringLiteral("RunbookPipelineDiagramView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_pipeline.steps.isEmpty()) {
        column->addWidget(P::emptyState(QStringLiteral("flowchart"), P::muted, 22, QStringLiteral("Pipeline is empty"),
                                        P::secondary, QFont::DemiBold,
                                        QStringLiteral("Add a step in the Explorer to see it here."), P::muted, this,
                                        {.title = 12, .message = 10.5, .spacing = 8}));
        return;
    }
    auto *scroll = m_scroll = new QScrollArea(this);
    // The row has no bar to drag: an ordinary wheel moves it sideways.
    scroll->viewport()->installEventFilter(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("diagramRow"));
    fillBackground(strip, P::hex(QStringLiteral("#1E1E1E")));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(0);
    for (qsizetype i = 0; i < m_pipeline.steps.size(); ++i) {
        if (i > 0) {
            auto *connector = new QWidget(strip);
            connector->setObjectName(QStringLiteral("connector"));
            connector->setFixedWidth(32);
            auto *line = new QHBoxLayout(connector);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(2);
            auto *bar = new ConnectorLine(connector);
            bar->setObjectName(QStringLiteral("connectorLine"));
            bar->setFixedSize(22, 2);
            line->addWidget(bar, 0, Qt::AlignVCenter);
            line->addWidget(P::symbol(QStringLiteral("chevron.right"), P::muted, 10, connector), 0, Qt::AlignVCenter);
            row->addWidget(connector, 0, Qt::AlignVCenter);
        }
        row->addWidget(stepBox(m_pipeline.steps[i], i), 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    column->addWidget(scroll);
}

bool RunbookPipelineDiagramView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        if (bar->maximum() > 0 && step != 0) {
            bar->setValue(bar->value() - step / 4);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *RunbookPipelineDiagramView::stepBox(const RunbookPipelineStep &step, qsizetype index)
{
    const QColor accent = P::hex(colorHex(step.runtime));
    const bool active = m_workspace && m_workspace->activeStepId() == step.id;
    auto *box = new StepBox(accent, active, this);
    box->setObjectName(QStringLiteral("stepBox"));
    box->setProperty("active", active);
    box->setText(step.title);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    QWidget *number = badge(indexText(index), P::background, P::line, box, 10, QFont::DemiBold);
    number->setObjectName(QStringLiteral("indexBadge"));
    top->addWidget(number);
    top->addStretch(1);
    top->addWidget(P::symbol(runtimeSymbolName(step.runtime), accent, 12, box));
    column->addLayout(top);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Title and subtitle keep to one line inside the box, cut at their end.
    auto *title = P::oneLineLabel(step.title.isEmpty() ? QStringLiteral("Untitled") : step.title, 12.5,
                                  QFont::DemiBold, P::primary, box);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(P::font(12.5, QFont::DemiBold, -0.15));
    texts->addWidget(title);
    auto *subtitle = P::oneLineLabel(u'.' + scriptExtension(step.runtime) + QStringLiteral(" · ")
                                         + displayName(step.runtime),
                                     10, QFont::Medium, P::muted, box);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(subtitle);
    column->addLayout(texts);

    QWidget *script = step.script.isEmpty()
        ? badge(scriptBadge(step.script), P::background, P::line, box)
        : badge(scriptBadge(step.script), P::withOpacity(accent, 0.12), P::withOpacity(accent, 0.35), box);
    script->setObjectName(QStringLiteral("scriptBadge"));
    column->addWidget(script, 0, Qt::AlignLeft);

    if (m_workspace) {
        box->setCursor(Qt::PointingHandCursor);
        connect(box, &QAbstractButton::clicked, this, [this, id = step.id] { m_workspace->openStep(id); });
    }
    return box;
}

} // namespace obre
