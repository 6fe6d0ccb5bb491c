/*
 * Gives the drawer's tabs their texts and turns a drag of its handle into a height. Titles and
 * icons come from one table, and a raw text is matched against those same titles. The bounds are
 * applied in the drag calculation alone: the layout state keeps and announces the height it is
 * given.
 */
#include "kubernetes/workspace/K8sDrawerLayout.h"

#include <QtGlobal>

namespace obre {

namespace {
struct TabText {
    const char *title;
    const char *icon;
};
// Indexed by the tab's enum value, so both must keep one order.
constexpr TabText tabTexts[] = {{"Activity", "bolt.fill"}, {"Logs", "doc.text.fill"},
                                {"Exec", "terminal.fill"}, {"YAML", "doc.badge.gearshape"},
                                {"Events", "bell.fill"},   {"Port Forwards", "arrow.left.arrow.right"},
                                {"Debug", "ant.fill"}};
} // namespace

QString title(K8sDrawerTab tab)
{
    return QString::fromLatin1(tabTexts[int(tab)].title);
}

QString icon(K8sDrawerTab tab)
{
    return QString::fromLatin1(tabTexts[int(tab)].icon);
}

std::optional<K8sDrawerTab> k8sDrawerTabFromRaw(const QString &raw)
{
    for (const K8sDrawerTab tab : allK8sDrawerTabs)
        if (title(tab) == raw)
            return tab;
    return std::nullopt;
}

void DrawerLayoutState::setHeight(double height)
{
    if (height == m_height)
        return;
    m_height = height;
    emit heightChanged(height);
}

double drawerHeightForDrag(double anchorHeight, double anchorY, double currentY)
{
    // Pointer coordinates grow downwards: from 240 at y 500, a move to y 450 gives 240 - (450 -
    // 500) = 290.
    const double height = anchorHeight - (currentY - anchorY);
    return qMax(qMin(height, K8sDrawerHeight::maximum), K8sDrawerHeight::minimum);
}

} // namespace obre

#include "moc_K8sDrawerLayout.cpp"
