#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace obre::test {

// The shown texts and fields under `root` that get less room than they need: a wrapped label
// shorter than its text at its width, a one-line label narrower than its text, a field or
// button lower than its smallest height. Each is named by its object name or text.
inline QStringList clippedWidgets(const QWidget &root)
{
    QStringList clipped;
    const auto name = [](const QWidget *w, const QString &text) {
        return (w->objectName().isEmpty() ? text.left(40) : w->objectName())
            + QStringLiteral(" (%1x%2)").arg(w->width()).arg(w->height());
    };
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (!label->isVisibleTo(&root) || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        // Scroll areas and popups place their own contents.
        if (qobject_cast<const QAbstractScrollArea *>(label->parentWidget()))
            continue;
        const bool tooSmall = label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                                              : label->width() < label->minimumSizeHint().width()
                                                    || label->height() < label->minimumSizeHint().height();
        if (tooSmall)
            clipped << name(label, label->text());
    }
    for (const QWidget *field : root.findChildren<QWidget *>()) {
        if (!field->isVisibleTo(&root)
            || !(qobject_cast<const QLineEdit *>(field) || qobject_cast<const QComboBox *>(field)
                 || qobject_cast<const QAbstractButton *>(field)))
            continue;
        if (field->height() < field->minimumSizeHint().height())
            clipped << name(field, QString());
    }
    return clipped;
}

// Carries out every pending layout, nested ones included: a layout done can ask its parent's
// for another pass.
inline void settleLayouts()
{
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The shown widgets under `root` that reach past the right edge of a widget holding them (the
// root, a scroll area's viewport, a card), so that their right part is cut off; what lies in
// `sideways` (areas meant to scroll sideways) is left to the caller. Each is named by its
// object name or class.
inline QStringList widgetsPastRightEdge(const QWidget &root, const QList<const QWidget *> &sideways = {})
{
    QStringList past;
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&root) || widget->isWindow()
            || std::any_of(sideways.cbegin(), sideways.cend(),
                           [widget](const QWidget *area) { return area->isAncestorOf(widget); }))
            continue;
        const int right = widget->mapTo(&root, QPoint(widget->width(), 0)).x();
        int edge = root.width();
        for (const QWidget *holder = widget->parentWidget(); holder && holder != &root; holder = holder->parentWidget())
            edge = std::min(edge, holder->mapTo(&root, QPoint(holder->width(), 0)).x());
        if (right > edge)
            past << (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                    : widget->objectName())
                    + QStringLiteral(" (%1 past)").arg(right - edge);
    }
    return past;
}

} // namespace obre::test
