#pragma once

#include "SaveShot.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGraphicsEffect>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <optional>

namespace obre::test {

// The picture once the layouts have taken the last changes in and what fades in has (a fade
// drops its effect when done; the deadline only catches a fade that never ends).
inline void shot(QWidget &widget, const QString &name)
{
    const auto fading = [&widget] {
        const QList<QWidget *> all = widget.findChildren<QWidget *>();
        return std::any_of(all.cbegin(), all.cend(), [](const QWidget *w) { return w->graphicsEffect() != nullptr; });
    };
    const QDeadlineTimer deadline(20000);
    while (fading() && !deadline.hasExpired())
        QTest::qWait(10);
    // Widgets put into shown layouts appear on the next turn of the loop.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    saveShot(widget, name);
}

// How long the step just shown fades in, in milliseconds; none when it came in at once.
inline std::optional<int> fadeInMs(const QWidget *step)
{
    const auto *fade = step ? step->findChild<QAbstractAnimation *>(QStringLiteral("motionFadeIn"),
                                                                    Qt::FindDirectChildrenOnly)
                            : nullptr;
    return fade ? std::optional(fade->duration()) : std::nullopt;
}

// A label showing exactly that text is visible under root.
inline bool showsText(const QWidget *root, const QString &text)
{
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    return false;
}

} // namespace obre::test
