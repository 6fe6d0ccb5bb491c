/*
 * Makes the labels, badges, bars and state rows that the Helm panels put into their layouts. The
 * small makers build on each other: font() and rgba() serve text(), badge() restyles a text()
 * label, and the loading, empty and error rows go through stateRow(). inlineState() picks one of
 * those rows from a fetch phase. The widgets come back without a parent, so the caller has to put
 * them in a layout or window that takes them over. Error rows use a label that breaks and shortens
 * its own text to its width.
 */
#include "helm/ui/HelmPanelParts.h"

#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/Hairline.h"
#include "platform/ui/TwoLineText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace obre::helmParts {

namespace {

using namespace helmParts::palette;


// Takes over both widgets through the row's layout. The label gets the width the lead leaves and
// wraps there, so a long message makes the row taller instead of wider.
QWidget *stateRow(QWidget *lead, QLabel *label, int padV)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, padV, 14, padV);
    layout->setSpacing(8);
    layout->addWidget(lead, 0, Qt::AlignVCenter);
    label->setWordWrap(true);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return row;
}

// A text on at most `maxLines` lines at its width, its own line breaks kept; the last line
// shown ends in "…" when more is left. Clipping a taller text instead loses the top of its
// first line to the label's vertical centring.
class LimitedLinesLabel : public QLabel {
public:
    LimitedLinesLabel(const QString &text, int maxLines)
        : m_full(text)
        , m_maxLines(maxLines)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        const qsizetype count = linesAt(width - m.left() - m.right()).size();
        // Rounded up so that a fractional line height does not cut the last line: three lines of
        // 12.5 need 37.5 and get 38, plus the margins.
        return int(std::ceil(QFontMetricsF(font()).lineSpacing() * double(count))) + m.top() + m.bottom();
    }
    QSize sizeHint() const override
    {
        const QSize hint = QLabel::sizeHint();
        return {hint.width(), heightForWidth(hint.width())};
    }
    QSize minimumSizeHint() const override { return {1, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The breaks are worked out from m_full and not from the text on show, so a label made
        // wider again gets back what was cut.
        setText(linesAt(contentsRect().width()).join(u'\n'));
    }

private:
    // Goes paragraph by paragraph until m_maxLines is reached. With a limit of 3 and the short
    // paragraphs a, b, c and d, the first two take a line each; at c one line is left and more
    // follows, so c and d are joined by a blank, and shortened only if they are too wide. A width
    // of zero or less gives the whole text unbroken.
    QStringList linesAt(int width) const
    {
        if (width <= 0)
            return {m_full};
        const QFontMetricsF metrics(font());
        const QStringList paragraphs = m_full.split(u'\n');
        QStringList lines;
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            const int room = m_maxLines - int(lines.size());
            const bool more = i + 1 < paragraphs.size();
            if (room == 1 && more) {
                // The last line holds what is left, cut at its end.
                lines << metrics.elidedText(paragraphs.mid(i).join(u' '), Qt::ElideRight, width);
                break;
            }
            lines << limitedLines(paragraphs.at(i), font(), width, room);
            if (lines.size() >= m_maxLines) {
                // A long paragraph may use up the lines while others wait; the rest is added to
                // its last line before shortening, so that the cut shows there is more.
                if (more)
                    lines.last() = metrics.elidedText(lines.last() + u' ' + paragraphs.mid(i + 1).join(u' '),
                                                      Qt::ElideRight, width);
                break;
            }
        }
        return lines;
    }

    QString m_full;
    int m_maxLines;
};

} // namespace

RuledBox::RuledBox(QColor fill, QColor bottom, QColor top)
    : m_fill(fill)
    , m_bottom(bottom)
    , m_top(top)
{
}

void RuledBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_fill.isValid())
        p.fillRect(rect(), m_fill);
    if (m_top.isValid())
        paintTopHairline(p, QRectF(rect()), m_top, devicePixelRatioF());
    paintBottomHairline(p, QRectF(rect()), m_bottom, devicePixelRatioF());
}

QScrollArea *scrollColumn(const QColor &background, QVBoxLayout *&column)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea { background: %1; border: none; }"_s.arg(background.name()));
    auto *content = new QWidget;
    // The rule is tied to this name so that the background does not pass down to the widgets in
    // the column.
    content->setObjectName(u"HelmScrollColumn"_s);
    content->setStyleSheet(u"#HelmScrollColumn { background: %1; }"_s.arg(background.name()));
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(content);
    return scroll;
}

QFont font(double size, QFont::Weight weight, double letterSpacing)
{
    QFont f;
    // A size of 12 becomes 9 pt, which is 12 pixels at 96 dots per inch; setPointSizeF keeps
    // fractions, so 10 becomes 7.5.
    f.setPointSizeF(size * 0.75);
    f.setWeight(weight);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QString rgba(const QColor &color, double opacity)
{
    // The opacity scales the colour's own alpha: a colour at 0.5 drawn at 0.1 comes out at 0.05.
    return u"rgba(%1,%2,%3,%4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF() * opacity);
}

QColor whiteLevel(double level)
{
    const int v = qRound(level * 255);
    return QColor(v, v, v);
}

QLabel *text(const QString &value, double size, const QColor &color, QFont::Weight weight, double letterSpacing)
{
    auto *label = new QLabel(value);
    // Set as plain text because QLabel would otherwise guess the format and could read a value as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(size, weight, letterSpacing));
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(rgba(color)));
    return label;
}

QLabel *symbol(const QString &name, double size, const QColor &color)
{
    auto *label = new QLabel;
    const int side = qRound(size * 1.2);
    label->setPixmap(Symbols::icon(name, color).pixmap(side, side));
    label->setFixedSize(side, side);
    label->setStyleSheet(u"background: transparent;"_s);
    return label;
}

QLabel *badge(const QString &value, const QColor &color, double size, QFont::Weight weight, double fillOpacity,
              bool capsule, int padH, int padV)
{
    auto *label = text(value, size, color, weight);
    const QFontMetricsF metrics(label->font());
    // Half the padded height gives round ends: 12 high with 2 above and below is 16, so a radius
    // of 8.
    const int radius = capsule ? qRound((metrics.height() + 2 * padV) / 2) : 3;
    label->setStyleSheet(u"color: %1; background: %2; border-radius: %3px; padding: %4px %5px;"_s.arg(
        rgba(color), rgba(color, fillOpacity), QString::number(radius), QString::number(padV), QString::number(padH)));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

QWidget *spinner(int size, const QColor &color) { return new ProgressArc(size, size * 0.7, color, 80); }

QWidget *sectionBar(const QString &title, QWidget *trailing)
{
    QColor top = ruleColor;
    top.setAlphaF(0.5);
    QColor bottom = ruleColor;
    bottom.setAlphaF(0.3);
    auto *bar = new RuledBox(panelBg, bottom, top);
    bar->setFixedHeight(30);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(6);
    layout->addWidget(text(title, 9.5, QColor(0xE8, 0xE8, 0xE8), QFont::Bold, 0.7), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return bar;
}

QWidget *inlineLoader(const QString &label)
{
    return stateRow(spinner(11), text(label, 10, muted), 12);
}

QWidget *inlineEmpty(const QString &message, const QString &icon)
{
    return stateRow(symbol(icon, 11, muted), text(message, 10, muted), 12);
}

QWidget *inlineError(const QString &message)
{
    // At most three lines: the rest of a long message is cut.
    auto *label = new LimitedLinesLabel(message, 3);
    label->setFont(font(10));
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(rgba(red)));
    label->setToolTip(message);
    QWidget *row = stateRow(symbol(u"xmark.circle"_s, 11, red), label, 10);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setObjectName(u"HelmInlineError"_s);
    row->setStyleSheet(u"#HelmInlineError { background: %1; }"_s.arg(rgba(red, 0.06)));
    return row;
}

QWidget *inlineState(HelmTextState::Phase phase, const QString &loadingLabel, const QString &emptyMessage,
                     const QString &emptyIcon, const QString &failure)
{
    // Idle counts as loading, so a section whose fetch has not begun shows no gap. Null is the
    // caller's sign to build its own content.
    switch (phase) {
    case HelmTextState::Phase::idle:
    case HelmTextState::Phase::loading:
        return inlineLoader(loadingLabel);
    case HelmTextState::Phase::empty:
        return inlineEmpty(emptyMessage, emptyIcon);
    case HelmTextState::Phase::failed:
        return inlineError(failure);
    case HelmTextState::Phase::loaded:
        break;
    }
    return nullptr;
}

} // namespace obre::helmParts
