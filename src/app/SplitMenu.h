#pragma once

#include "model/SplitPaneState.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// The split button's menu: its items in order (none for a separator) and what each does.
enum class SplitMenuCommand { separate, closeLeft, closeRight, reverse };

struct SplitMenuItem {
    std::optional<SplitMenuCommand> command; // none: a separator
    QString title;
    QString symbol;
    bool enabled = true;
    bool operator==(const SplitMenuItem &) const = default;
};
QList<SplitMenuItem> splitMenuItems(const std::optional<SplitPaneState> &split);

// The split afterwards, and the tab to select (none: the selection stays).
struct SplitMenuOutcome {
    std::optional<SplitPaneState> split;
    std::optional<QUuid> select;
    bool operator==(const SplitMenuOutcome &) const = default;
};
SplitMenuOutcome splitMenuOutcome(SplitMenuCommand command, const std::optional<SplitPaneState> &split);

} // namespace obre
