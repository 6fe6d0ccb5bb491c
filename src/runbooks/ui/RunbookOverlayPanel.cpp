#include "runbooks/ui/RunbookOverlayPanel.h"

#include "platform/ui/HairlineOutline.h"
#include "runbooks/ui/PickerKeys.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

RunbookOverlayPanel::RunbookOverlayPanel(Look look, QWidget *parent) : QWidget(parent), m_panelWidth(look.width)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, look.top, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("overlayPanel"));
    m_panel->setFixedWidth(look.width);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(
        QStringLiteral("QWidget#overlayPanel { background: #191A1B; border: none; border-radius: %1px; }").arg(look.radius));
    // A 1-point stroke along the panel's edge, clipped to the panel: its inner half shows.
    HairlineOutline::apply(m_panel, WorkbenchPalette::line, look.radius);
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setColor(QColor(0, 0, 0, look.shadowAlpha));
    shadow->setBlurRadius(look.shadowBlur);
    shadow->setOffset(0, look.shadowOffset);
    m_panel->setGraphicsEffect(shadow);
    outer->addWidget(m_panel, 0, Qt::AlignHCenter | Qt::AlignTop);
    outer->addStretch(1);
    m_column = new QVBoxLayout(m_panel);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void RunbookOverlayPanel::setField(QLineEdit *field)
{
    m_field = field;
    m_field->installEventFilter(this);
}

void RunbookOverlayPanel::watchRow(QWidget *row)
{
    row->installEventFilter(this);
    m_rows << row;
}

void RunbookOverlayPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 82));
}

void RunbookOverlayPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Over a narrow page the panel keeps a margin on each side instead of being cut.
    constexpr int sideMargin = 16;
    m_panel->setFixedWidth(std::max(1, std::min(m_panelWidth, width() - 2 * sideMargin)));
}

void RunbookOverlayPanel::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        cancel();
}

bool RunbookOverlayPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress
        && handlePickerKey(*static_cast<const QKeyEvent *>(event), [this](int step) { moveSelection(step); },
                           [this] { commit(); }, [this] { cancel(); }))
        return true;
    if (event->type() == QEvent::MouseButtonRelease) {
        if (const int position = int(m_rows.indexOf(static_cast<QWidget *>(watched))); position >= 0) {
            m_selected = position;
            // Committing may close the overlay: not from inside the row's own event.
            QMetaObject::invokeMethod(this, &RunbookOverlayPanel::commit, Qt::QueuedConnection);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace obre

#include "moc_RunbookOverlayPanel.cpp"
