#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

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

} // namespace obre::test
