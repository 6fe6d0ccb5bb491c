/*
 * Draws the narrow strip and the dimming layer used when a side column is folded or opened over
 * the editor. Neither widget holds the fold state: a press only runs the callback given at
 * construction, and the owner reports the result back through setUnfolded(), which sets the
 * button's checked look.
 */
#include "runbooks/ui/RunbookColumnRail.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/Symbols.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

RunbookColumnRail::RunbookColumnRail(const QString &name, const QString &symbolName, const QString &toolTip,
                                     std::function<void()> onToggle, std::optional<Qt::Edge> lineEdge,
                                     QWidget *parent)
    : QWidget(parent), m_lineEdge(lineEdge)
{
    setObjectName(name);
    fillBackground(this, P::background);
    setFixedWidth(railWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(4);
    m_button = new QToolButton(this);
    m_button->setObjectName(name + QStringLiteral("Button"));
    m_button->setCheckable(true);
    m_button->setAutoRaise(true);
    // With a railWidth of 36 the button is 28 square, which fills the strip exactly between the 4
    // pixel side margins.
    m_button->setFixedSize(railWidth - 8, railWidth - 8);
    m_button->setIconSize(QSize(16, 16));
    m_button->setIcon(Symbols::icon(symbolName, P::secondary));
    m_button->setToolTip(toolTip);
    m_button->setAccessibleName(toolTip);
    m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 4px; background: transparent; }"
                                           "QToolButton:hover { background: rgba(255, 255, 255, 20); }"
                                           "QToolButton:checked { background: rgba(245, 158, 11, 56); }"));
    // The button's own toggle is undone: the checked state follows the layout it asks to change.
    connect(m_button, &QToolButton::clicked, this, [this, onToggle = std::move(onToggle)] {
        m_button->setChecked(!m_button->isChecked());
        if (onToggle)
            onToggle();
    });
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void RunbookColumnRail::setUnfolded(bool unfolded)
{
    // setChecked() does not emit clicked, so reporting the state here cannot run onToggle again.
    m_button->setChecked(unfolded);
}

void RunbookColumnRail::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_lineEdge)
        return;
    QPainter painter(this);
    // The last pixel column is width() - 1, so a 36 wide rail draws at x = 35; an edge other than
    // left lands there too.
    const qreal x = *m_lineEdge == Qt::LeftEdge ? 0 : width() - 1;
    painter.fillRect(QRectF(x, 0, 1, height()), P::line);
}

RunbookColumnScrim::RunbookColumnScrim(std::function<void()> onPress, QWidget *parent)
    : QWidget(parent), m_onPress(std::move(onPress))
{
    setObjectName(QStringLiteral("columnScrim"));
}

void RunbookColumnScrim::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}

void RunbookColumnScrim::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from travelling on to the parent widget.
    event->accept();
    if (m_onPress)
        m_onPress();
}

} // namespace obre
