/*
 * Draws one editor tab and reports clicks on it through two callbacks. The active and unsaved
 * states are fixed in the constructor, so a change in either needs a new chip. Two hover flags
 * change later: m_hovered, set by the chip's own enter and leave events, picks the fill in
 * paintEvent, while m_closeHovered, set by the event filter on the close button, picks that
 * button's mark in refreshClose. Both callbacks are called without a check and must not be empty.
 */
#include "runbooks/ui/RunbookEditorTabChip.h"
#include "modules/ChipFill.h"

#include "platform/ui/ChromeTabShape.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Symbols.h"
#include "runbooks/model/RunbookRuntimeTraits.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "terminal/ui/TerminalAccessories.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace obre {

namespace P = WorkbenchPalette;

namespace {
const QColor accentBlue(0x3B, 0x82, 0xF6);
const QColor unsaved(0xF5, 0x9E, 0x0B);
} // namespace

RunbookEditorTabChip::RunbookEditorTabChip(const RunbookPipelineStep &step, bool isActive, bool isDirty,
                                           std::function<void()> onSelect, std::function<void()> onClose,
                                           QWidget *parent)
    : QWidget(parent), m_stepId(step.id), m_active(isActive), m_dirty(isDirty), m_onSelect(std::move(onSelect)),
      m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("editorTabChip"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    setMinimumWidth(170);
    setMaximumWidth(260);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(P::symbol(runtimeSymbolName(step.runtime), P::hex(colorHex(step.runtime)), 12, this));
    // Title and extension are two labels without a gap, so they read as one file name while the
    // title alone is shortened.
    auto *name = new QHBoxLayout;
    name->setSpacing(0);
    m_title = P::oneLineLabel(step.title.isEmpty() ? QStringLiteral("Untitled") : step.title, 13,
                              isActive ? QFont::DemiBold : QFont::Normal, isActive ? P::primary : P::secondary, this);
    // A long title is cut with "…" to what the 260-point tab leaves beside its extension.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_extension = P::label(u'.' + scriptExtension(step.runtime), 13, QFont::Normal, P::muted, this);
    name->addWidget(m_title);
    name->addWidget(m_extension);
    name->addStretch(1);
    row->addLayout(name, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("closeTab"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(14, 14);
    m_close->setIconSize(QSize(8, 8));
    m_close->installEventFilter(this);
    connect(m_close, &QToolButton::clicked, this, [this] { m_onClose(); });
    row->addWidget(m_close);
    // A middle click anywhere on the chip, its close control included, closes the tab.
    new MiddleClickCatcher(this, [this] { m_onClose(); });
    // Runs last because it needs m_close and sets the button's first icon, mark and style.
    refreshClose();
}

// Joins the uncut title with the extension, so the result does not depend on how much of the name
// fits.
QString RunbookEditorTabChip::titleText() const
{
    return m_title->fullText() + m_extension->text();
}

// Keeps the layout's own wish within the limits set in the constructor: 120 becomes 170, 200
// stays, and 320 becomes 260.
QSize RunbookEditorTabChip::sizeHint() const
{
    return {std::clamp(QWidget::sizeHint().width(), 170, 260), 40};
}

// The unsaved mark gives way to the cross while the pointer is on the button, so the user sees
// that a click closes. The "mark" property records which of the two is shown.
void RunbookEditorTabChip::refreshClose()
{
    if (m_dirty && !m_closeHovered) {
        QPixmap dot(10, 10);
        dot.fill(Qt::transparent);
        // Ten device pixels at a ratio of 2 make a 5-point pixmap, so the 5 by 5 ellipse below
        // fills it exactly.
        dot.setDevicePixelRatio(2);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(unsaved);
        p.drawEllipse(QRectF(0, 0, 5, 5));
        // The painter has to end before the pixmap it draws on is copied into the icon.
        p.end();
        m_close->setIcon(QIcon(dot));
        m_close->setProperty("mark", QStringLiteral("unsaved"));
    } else {
        m_close->setIcon(Symbols::icon(QStringLiteral("xmark"), m_closeHovered ? P::primary : P::muted));
        m_close->setProperty("mark", QStringLiteral("close"));
    }
    m_close->setStyleSheet(m_closeHovered ? QStringLiteral("QToolButton { background: rgba(255,255,255,26); border: none; border-radius: 3px; }")
                                          : QStringLiteral("QToolButton { background: transparent; border: none; }"));
}

bool RunbookEditorTabChip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_close && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        m_closeHovered = event->type() == QEvent::Enter;
        refreshClose();
    }
    // The event is watched, not consumed, so the button still gets its own enter and leave
    // handling.
    return QWidget::eventFilter(watched, event);
}

void RunbookEditorTabChip::paintEvent(QPaintEvent *)
{
    const QString fill = chipFill(m_active, m_hovered);
    // An empty fill means that nothing is painted and the background behind the chip shows
    // through.
    if (fill.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline of the window's own tab chips.
    const QRectF r = rect();
    p.fillPath(m_active ? chromeTabShape(r, 6, 8) : chromeTabShape(r, 5, 6), QColor(fill));
    if (m_active)
        p.fillRect(QRectF(8, r.bottom() - 2, r.width() - 16, 2), accentBlue);
}

void RunbookEditorTabChip::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void RunbookEditorTabChip::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void RunbookEditorTabChip::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the chip before the release selects nothing.
    if (!rect().contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton)
        m_onSelect();
}

} // namespace obre

#include "moc_RunbookEditorTabChip.cpp"
