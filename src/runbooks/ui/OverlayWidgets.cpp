#include "runbooks/ui/OverlayWidgets.h"

#include "platform/ui/HairlineOutline.h"
#include "platform/ui/HairlineRule.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace obre {

namespace P = WorkbenchPalette;

QWidget *overlayDivider(QWidget *parent)
{
    return new HairlineRule(P::line, parent);
}

QWidget *keyHint(const QString &key, const QString &label, QWidget *parent)
{
    auto *hint = new QWidget(parent);
    auto *row = new QHBoxLayout(hint);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    QLabel *cap = P::label(key, 9, QFont::DemiBold, P::secondary, hint);
    // A 1-point stroke clipped to the cap's own shape: half a point of it shows.
    cap->setStyleSheet(
        QStringLiteral("QLabel { background: #191A1B; border: none; border-radius: 3px; padding: 1px 4px; }"));
    HairlineOutline::apply(cap, P::line, 3);
    row->addWidget(cap);
    row->addWidget(P::label(label, 10, QFont::Normal, P::muted, hint));
    return hint;
}

int stackedHeight(const QVBoxLayout &column)
{
    int height = column.contentsMargins().top() + column.contentsMargins().bottom();
    for (int i = 0; i < column.count(); ++i)
        if (const QWidget *widget = column.itemAt(i)->widget())
            height += std::max(widget->sizeHint().height(), widget->minimumHeight());
    return height;
}

} // namespace obre
