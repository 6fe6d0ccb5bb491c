#include "platform/ui/DashboardEnvPill.h"

#include <QColor>
#include <QLabel>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

QString rgba(const QString &hex, double opacity)
{
    const QColor color(hex);
    return u"rgba(%1,%2,%3,%4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

} // namespace

QLabel *dashboardEnvPill(const QString &title, const QString &colorHex, QWidget *parent)
{
    auto *pill = new QLabel(title, parent);
    pill->setObjectName(u"DashboardEnvPill"_s);
    QFont font = pill->font();
    font.setPixelSize(9);
    font.setBold(true);
    pill->setFont(font);
    pill->setStyleSheet(u"QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 7px;"
                        " padding: 1px 5px; }"_s.arg(colorHex, rgba(colorHex, 0.12), rgba(colorHex, 0.28)));
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

} // namespace obre
