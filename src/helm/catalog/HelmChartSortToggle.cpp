/*
 * Works out the sort state that follows a click on a column title, and the tooltip that announces
 * that click. Both functions depend on their arguments alone; the caller keeps the state and has
 * to ask for the tooltip again after a change.
 */
#include "helm/catalog/HelmChartSortToggle.h"

using namespace Qt::StringLiterals;

namespace obre::helmSort {

HelmChartSortState toggled(const HelmChartSortState &current, HelmChartSortField field)
{
    if (current.field != field)
        return {field, HelmSortDirection::ascending};
    if (current.direction == HelmSortDirection::ascending)
        return {field, HelmSortDirection::descending};
    // The default state is name ascending, so on the name column itself clicks just alternate
    // between descending and ascending.
    return {};
}

QString helpText(const QString &title, HelmChartSortField field, const HelmChartSortState &current)
{
    if (current.field == field)
        return current.direction == HelmSortDirection::descending ? u"Reset sort"_s
                                                                   : u"Sort "_s + title + u" descending"_s;
    QStringList words = title.toLower().split(u' ');
    // Splitting at single blanks leaves empty words where two blanks meet, and those have no first
    // letter to raise.
    for (QString &word : words)
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    return u"Sort by "_s + words.join(u' ');
}

} // namespace obre::helmSort
