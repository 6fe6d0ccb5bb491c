#include "activity/ui/EventDetailValues.h"

#include "activity/ui/ActivityStyle.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace obre {

using namespace ActivityStyle;

namespace {

QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The list's style sheet reaches its children: the values state their own face.
void styleValue(QWidget &w, const QColor &color)
{
    w.setFont(textFont(11));
    w.setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0; margin: 0; color: %1;"
                                   " selection-background-color: %2; selection-color: %3;")
                        .arg(rgba(color), rgba(hex(accent, 0.35)), rgba(hex(primary))));
}

// A fact's value: one line, cut in the middle while it does not fit and is not being
// selected; selecting and copying always take the whole value.
class FactValue : public QLineEdit {
public:
    FactValue(const QString &text, const QColor &color, QWidget *parent)
        : QLineEdit(text, parent)
        , m_color(color)
    {
        setReadOnly(true);
        setFrame(false);
        styleValue(*this, color);
        setTextMargins(0, 0, 0, 0);
        setContentsMargins(0, 0, 0, 0);
        setFocusPolicy(Qt::ClickFocus);
        setCursorPosition(0);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const int room = width() - 4;
        if (hasFocus() || fontMetrics().horizontalAdvance(text()) <= room) {
            QLineEdit::paintEvent(event);
            return;
        }
        QPainter p(this);
        p.setFont(font());
        p.setPen(m_color);
        p.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideMiddle, room));
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (!hasSelectedText())
            setCursorPosition(0);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (hasSelectedText())
            QLineEdit::contextMenuEvent(event);
        else
            event->ignore(); // the row's own menu
    }

private:
    QColor m_color;
};

// A details entry's value, wrapped over as many lines as it needs.
class DetailValue : public QLabel {
public:
    DetailValue(const QString &text, const QColor &color, QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
        setWordWrap(true);
        setAlignment(Qt::AlignTop | Qt::AlignLeft);
        styleValue(*this, color);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (hasSelectedText())
            QLabel::contextMenuEvent(event);
        else
            event->ignore();
    }
};

} // namespace

EventDetailValues::EventDetailValues(QWidget *viewport)
    : QWidget(viewport)
{
    setObjectName(QStringLiteral("eventDetailValues"));
    setAttribute(Qt::WA_NoSystemBackground);
}

void EventDetailValues::place(const QUuid &id, const QRect &panel, const QList<Value> &values)
{
    if (geometry() != panel)
        setGeometry(panel);
    if (id != m_id || values != m_values) {
        qDeleteAll(m_texts);
        m_texts.clear();
        m_id = id;
        m_values = values;
        for (const Value &value : values) {
            QWidget *text = value.wraps ? static_cast<QWidget *>(new DetailValue(value.text, value.color, this))
                                        : new FactValue(value.text, value.color, this);
            // The line edit sets its text 2 points in from its edge; the painted value starts at the rect.
            text->setGeometry(value.wraps ? value.rect : value.rect.adjusted(-2, 0, 0, 0));
            text->show();
            m_texts << text;
        }
    }
    if (isHidden())
        show();
}

} // namespace obre

#include "moc_EventDetailValues.cpp"
