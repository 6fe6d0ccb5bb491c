#pragma once

#include "kubernetes/store/K8sKindTable.h"

// Cells the network tables share: a value or its muted dash, a name followed by a marker,
// ready-out-of-total figures and the type chip.
namespace obre::kinds {

// The value in the secondary colour, or the muted "—" when it is empty.
inline void addPresent(K8sRow &row, const QString &value, K8sCellStyle::Weight weight = K8sCellStyle::regular,
                       const QString &tooltip = {})
{
    if (value.isEmpty()) {
        addDash(row);
        style(row, cell::muted, 105, weight, 50);
    } else {
        add(row, value);
        style(row, cell::secondary, 105, weight);
    }
    if (!tooltip.isEmpty())
        setTooltip(row, tooltip);
}

// The cell added last loses its middle when it is too long for its column.
inline void elideMiddle(K8sRow &row)
{
    if (!row.styles.isEmpty())
        row.styles.last().elideMiddle = true;
}

// A symbol drawn beside a text: `name` is the symbol, `size` its type size in tenths of a point.
inline K8sCellRun symbolRun(const char *name, QRgb tint, int size, int opacity = 100)
{
    return {QLatin1StringView(name), tint, quint8(opacity), K8sCellRun::symbol, quint8(size), K8sCellStyle::semibold};
}

// The tinted chip of a type (Service type, address type).
inline K8sCellRun typeChip(const QString &label, QRgb tint)
{
    return {label, tint, 100, K8sCellRun::outlined};
}

// The name cell, followed by `marker` when there is one. The tooltip explains the marker and
// shows over it alone: over the name the cell keeps its own text, for a name cut short.
inline void addNameMarked(K8sRow &row, std::optional<K8sCellRun> marker, const QString &tooltip = {})
{
    add(row, row.name);
    styleName(row);
    if (!marker)
        return;
    row.extras.append({int(row.texts.size()) - 1,
                       {{row.name, cell::name}, *marker},
                       QString(),
                       tooltip.isEmpty() ? QStringList() : QStringList{QString(), tooltip}});
}

// "ready/total" in semibold, sorted by the ready figure.
inline void addReadyOf(K8sRow &row, qint64 readyCount, qint64 total, QRgb color)
{
    add(row, ready(readyCount, total), readyCount);
    style(row, color, 105, K8sCellStyle::semibold);
}

} // namespace obre::kinds
