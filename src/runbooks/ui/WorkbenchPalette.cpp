/*
 * Builds the workbench's shared colours, fonts and small label widgets, so panes get the same look
 * from one place. The text labels take their font from font() and their colour through the
 * palette's WindowText role; emptyState combines symbol() and label() into a centred block.
 * Widgets are created under the given parent, which then owns them; without one the caller does.
 */
#include "runbooks/ui/WorkbenchPalette.h"

#include "platform/ui/DesignFont.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Symbols.h"

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <QPalette>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace obre::WorkbenchPalette {

QColor hex(const QString &text, qreal opacity)
{
    return withOpacity(QColor::fromString(text), opacity);
}

// Replaces the alpha instead of multiplying it: a colour already at 0.5 given 0.5 stays at 0.5.
// The colour comes by value, so the shared constants are not changed.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// Sizes below 1 are raised to 1, since Qt does not accept a font size of zero or less.
QFont font(qreal pointSize, QFont::Weight weight, qreal letterSpacing)
{
    // The sizes are the design's points, which are pixels on screen.
    // A size between two whole pixels (10.5) keeps its fraction.
    QFont f = designFont(std::max<qreal>(1, pointSize), weight);
    // At 0 the spacing that designFont chose is left alone.
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QLabel *label(const QString &text, qreal pointSize, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Without this Qt guesses the format, and a title containing tags could be rendered as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(pointSize, weight));
    l->setForegroundRole(QPalette::WindowText); // also inside buttons, whose children take ButtonText
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

ElidedLabel *oneLineLabel(const QString &text, qreal pointSize, QFont::Weight weight, const QColor &color,
                          QWidget *parent)
{
    auto *l = new ElidedLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(pointSize, weight));
    l->setForegroundRole(QPalette::WindowText); // also inside buttons, whose children take ButtonText
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    // The text's own width no longer counts in the layout, so a long text cannot push its
    // neighbours away.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setFullText(text);
    return l;
}

QLabel *symbol(const QString &name, const QColor &tint, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(Symbols::icon(name, tint).pixmap(size, size));
    l->setFixedSize(size, size);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLabel *mark(const QString &name, int size, QWidget *parent)
{
    // The ratio comes from the parent's screen. Without a parent the image is made for ratio 1.
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    const QPixmap image = Symbols::markPixmap(name, size, ratio);
    // Checked before the label is made, so a missing image leaves no empty widget in the parent;
    // callers must handle the null.
    if (image.isNull())
        return nullptr;
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(image);
    l->setFixedSize(size, size);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QWidget *emptyState(const QString &symbolName, const QColor &symbolTint, int symbolSize, const QString &title,
                    const QColor &titleColor, QFont::Weight titleWeight, const QString &message,
                    const QColor &messageColor, QWidget *parent, EmptyStateSizes sizes)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(block);
    column->setSpacing(sizes.spacing);
    // This stretch and the one at the end share the spare height, which centres the block
    // vertically.
    column->addStretch();
    column->addWidget(symbol(symbolName, symbolTint, symbolSize, block), 0, Qt::AlignHCenter);
    if (!title.isEmpty()) {
        QLabel *t = label(title, sizes.title, titleWeight, titleColor, block);
        t->setAlignment(Qt::AlignCenter);
        column->addWidget(t);
    }
    if (!message.isEmpty()) {
        QLabel *m = label(message, sizes.message, QFont::Normal, messageColor, block);
        m->setAlignment(Qt::AlignCenter);
        m->setWordWrap(true);
        m->setMaximumWidth(sizes.messageWidth);
        // Centred by stretches, not by an alignment: an aligned label keeps its one-line
        // height in a narrow pane and its second line is cut.
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // While the pane is narrow the message gets about 100 of 102 parts of the width. Once it
        // reaches messageWidth the stretches share the rest: a 620-wide row with a 320 limit
        // leaves about 150 on each side.
        row->addWidget(m, 100);
        row->addStretch(1);
        column->addLayout(row);
    }
    column->addStretch();
    return block;
}

} // namespace obre::WorkbenchPalette
