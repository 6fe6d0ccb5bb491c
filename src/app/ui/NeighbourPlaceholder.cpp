/*
 * Shows a single centred, wrapping label with the name of the view and, if a detail is given, the
 * detail on the line below.
 */
#include "app/ui/NeighbourPlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

namespace obre {

NeighbourPlaceholder::NeighbourPlaceholder(const QString &viewName, const QString &detail, QWidget *parent)
    : QWidget(parent)
{
    // viewName() reads this object name back, so renaming the widget later would change its answer
    // too.
    setObjectName(viewName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *label = new QLabel(detail.isEmpty() ? viewName : viewName + QStringLiteral("\n") + detail, this);
    label->setTextFormat(Qt::PlainText); // the detail may be a session name
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #6E6E6E; font-size: 11px;"));
    layout->addWidget(label);
}

} // namespace obre
