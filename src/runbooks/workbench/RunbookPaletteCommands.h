#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace obre {

// One entry of the workbench's command palette; the workbench routes on `id`.
struct RunbookPaletteCommand {
    QString id;
    QString title;
    std::optional<QString> subtitle;
    QString icon;
    std::optional<QColor> tint;
    std::optional<QString> shortcut; // shown only
    bool operator==(const RunbookPaletteCommand &) const = default;
};

namespace RunbookPaletteCommands {

const QList<RunbookPaletteCommand> &all();
// The commands whose title, else subtitle, holds the query (trimmed of spaces and tabs,
// any case), in the list's order; all of them for a blank query.
QList<RunbookPaletteCommand> filtered(const QString &query);

} // namespace RunbookPaletteCommands

} // namespace obre
