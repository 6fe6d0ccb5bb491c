/*
 * Edits a list of names as chips above a text field. Typed text passes through addDraft() and a
 * chip's button through removeToken(); both change m_tokens, rebuild the chips and then emit
 * tokensChanged. setTokens() is the way in for the owner and emits nothing, so an owner may answer
 * the signal by setting the same list again. The chip area has a fixed height, worked out anew
 * after a rebuild and on a resize.
 */
#include "kubernetes/ui/rbac/RBACTokenizedInput.h"

#include "core/BlankText.h"
#include "kubernetes/ui/rbac/RBACSheetChoices.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Compares in composed form, so "é" typed as one character equals "e" followed by a combining
// accent. Case still counts.
bool sameText(const QString &a, const QString &b)
{
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

RBACTokenizedInput::RBACTokenizedInput(const QString &placeholder, QStringList tokens, QWidget *parent)
    : QFrame(parent)
    , m_tokens(std::move(tokens))
{
    setObjectName(u"RBACTokenizedInput"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(9, 7, 9, 7);
    column->setSpacing(6);
    m_chips = new QWidget;
    m_flow = new FlowLayout(4, m_chips);
    column->addWidget(m_chips);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_field = new QLineEdit;
    m_field->setPlaceholderText(placeholder);
    m_field->setFrame(false);
    m_field->setStyleSheet(u"QLineEdit { background: transparent; color: #E8E8E8; font-size: 11px; border: none; }"_s);
    // Focus goes to the inner field, not to this frame, so the frame watches the field's events to
    // colour its own outline.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    m_add = new QPushButton(u"Add"_s);
    m_add->setFlat(true);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setStyleSheet(u"QPushButton { color: #F97316; font-size: 10px; font-weight: 500; border: none;"
                         " background: transparent; padding: 0; }"_s);
    m_add->hide();
    row->addWidget(m_add);
    column->addLayout(row);
    connect(m_field, &QLineEdit::returnPressed, this, &RBACTokenizedInput::addDraft);
    connect(m_add, &QPushButton::clicked, this, &RBACTokenizedInput::addDraft);
    // The button shows while the field holds more than blanks. addDraft() clears the field, which
    // comes through here and hides the button again.
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_add->setVisible(!trimBlanks(text).isEmpty()); });
    paintOutline(false);
    rebuildChips();
}

// The comparison is exact, unlike sameText(). An unchanged list returns early and keeps the
// present chips.
void RBACTokenizedInput::setTokens(const QStringList &tokens)
{
    if (tokens == m_tokens)
        return;
    m_tokens = tokens;
    rebuildChips();
}

void RBACTokenizedInput::addDraft()
{
    const QString text = trimBlanks(m_field->text());
    // Cleared before the tests, so a repeated name leaves the field too. With "pod-a" in the list,
    // typing " pod-a " adds nothing, emits nothing and empties the field.
    m_field->clear();
    if (text.isEmpty() || std::ranges::any_of(m_tokens, [&](const QString &t) { return sameText(t, text); }))
        return;
    m_tokens.append(text);
    rebuildChips();
    emit tokensChanged(m_tokens);
}

// Takes out all entries that compare equal, since a list from the constructor or setTokens() may
// hold repeats: removing "a" from "a, b, a" leaves "b" and emits once. Without a match nothing is
// emitted.
void RBACTokenizedInput::removeToken(const QString &token)
{
    const qsizetype removed = m_tokens.removeIf([&](const QString &t) { return sameText(t, token); });
    if (removed == 0)
        return;
    rebuildChips();
    emit tokensChanged(m_tokens);
}

void RBACTokenizedInput::rebuildChips()
{
    // Later: the chip whose remove button is being clicked may be among them.
    while (QLayoutItem *item = m_flow->takeAt(0)) {
        // Deletion is deferred, so the old chips are hidden now to keep them from showing among
        // the new ones. takeAt() hands over the layout item, which is deleted separately from its
        // widget.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const QString &token : std::as_const(m_tokens)) {
        // The token is captured by value because the list it comes from changes when the button is
        // pressed.
        QFrame *chip = rbacChip(token, u"RBACChipRemove:"_s + token, [this, token] { removeToken(token); });
        m_flow->addWidget(chip);
    }
    m_chips->setVisible(!m_tokens.isEmpty());
    fitChips();
}

// The chips wrap onto as many rows as the width needs; the box grows with them.
void RBACTokenizedInput::fitChips()
{
    // Style sheet fonts and padding take effect on polishing; without it the chips would be
    // measured at their unstyled size.
    for (QWidget *chip : m_chips->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        chip->ensurePolished();
    // 18 is the column's left and right margins of 9. A frame 300 wide leaves 282 for chips, and
    // one 50 wide is raised to the floor of 40.
    const int width = std::max(40, contentsRect().width() - 18);
    m_chips->setFixedHeight(m_tokens.isEmpty() ? 0 : m_flow->heightForWidth(width));
    relayoutUpwards(m_chips);
}

void RBACTokenizedInput::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitChips();
}

// Draws nothing itself: it stores the focus flag and asks for a repaint, and paintEvent() picks
// the colour.
void RBACTokenizedInput::paintOutline(bool focused)
{
    m_focused = focused;
    setStyleSheet(u"QFrame#RBACTokenizedInput { background: rgba(255,255,255,0.06); border-radius: 6px; border: none; }"_s);
    update();
}

// A hairline outline: half a point, which a style sheet border can't draw.
void RBACTokenizedInput::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The alphas come to 115 with focus (0.45 of 255) and 18 without (0.07 of 255).
    painter.setPen(QPen(m_focused ? QColor(0xF9, 0x73, 0x16, qRound(0.45 * 255)) : QColor(255, 255, 255, qRound(0.07 * 255)),
                        0.5));
    painter.setBrush(Qt::NoBrush);
    // Moving in by 0.25, half the pen's width, keeps the whole stroke inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
}

// Only looks on: the event goes to the base class and still reaches the field.
bool RBACTokenizedInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        paintOutline(event->type() == QEvent::FocusIn);
    return QFrame::eventFilter(watched, event);
}

// A press on the padding around the field puts the cursor in the field, so the whole box acts as
// one input.
void RBACTokenizedInput::mousePressEvent(QMouseEvent *event)
{
    m_field->setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

// The chip comes without a parent and the caller places it. Being the context of the connection,
// it takes the callback with it when it is destroyed.
QFrame *rbacChip(const QString &text, const QString &removeName, std::function<void()> onRemove)
{
    auto *chip = new QFrame;
    chip->setObjectName(u"RBACChip"_s);
    chip->setStyleSheet(u"QFrame#RBACChip { background: rgba(255,255,255,0.09); border-radius: 4px; }"_s);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(3);
    auto *label = new QLabel(text);
    // Keeps a name that contains markup from being drawn as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: #E8E8E8; font-size: 10px; background: transparent;"_s);
    row->addWidget(label);
    auto *remove = new QToolButton;
    remove->setObjectName(removeName);
    remove->setAutoRaise(true);
    remove->setIcon(Symbols::icon(u"xmark"_s, QColor(u"#6E6E6E"_s)));
    remove->setIconSize(QSize(7, 7));
    remove->setStyleSheet(u"QToolButton { border: none; background: transparent; padding: 0; }"_s);
    QObject::connect(remove, &QToolButton::clicked, chip, std::move(onRemove));
    row->addWidget(remove);
    return chip;
}

} // namespace obre

#include "moc_RBACTokenizedInput.cpp"
