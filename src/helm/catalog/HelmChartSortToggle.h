#pragma once

#include "helm/catalog/HelmCatalogViewModel.h"

namespace obre::helmSort {

// A click on a column's title: ascending, then descending, then back to name ascending.
HelmChartSortState toggled(const HelmChartSortState &current, HelmChartSortField field);
// The tooltip of a column's title: "Reset sort", "Sort NAME descending", "Sort by App Ver".
QString helpText(const QString &title, HelmChartSortField field, const HelmChartSortState &current);

} // namespace obre::helmSort
