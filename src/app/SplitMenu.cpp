/*
 * Describes the split button's menu and computes the effect of each command. Both functions only
 * turn a split state into a value; applying the resulting split and selection is left to the
 * caller.
 */
#include "app/SplitMenu.h"

namespace obre {

QList<SplitMenuItem> splitMenuItems(const std::optional<SplitPaneState> &split)
{
    using C = SplitMenuCommand;
    // Only Reverse depends on the split: it needs a right session to swap with.
    return {
        {C::separate, QStringLiteral("Separate Views"), QStringLiteral("rectangle.on.rectangle.slash"), true},
        {std::nullopt, {}, {}, true},
        {C::closeLeft, QStringLiteral("Close Left View"), QStringLiteral("arrow.right"), true},
        {C::closeRight, QStringLiteral("Close Right View"), QStringLiteral("arrow.left"), true},
        {std::nullopt, {}, {}, true},
        {C::reverse, QStringLiteral("Reverse Views"), QStringLiteral("arrow.left.arrow.right"),
         split && split->rightSessionId.has_value()},
    };
}

SplitMenuOutcome splitMenuOutcome(SplitMenuCommand command, const std::optional<SplitPaneState> &split)
{
    switch (command) {
    case SplitMenuCommand::separate:
        return {};
    // The surviving pane's tab becomes the selection. With an empty right pane there is none to
    // name, so the selection stays.
    case SplitMenuCommand::closeLeft:
        return {std::nullopt, split ? split->rightSessionId : std::nullopt};
    case SplitMenuCommand::closeRight:
        if (!split)
            return {};
        return {std::nullopt, split->leftSessionId};
    case SplitMenuCommand::reverse:
        return {split ? std::optional(split->swapped()) : split, std::nullopt};
    }
    // Reached only by a value outside the enumerators; the split is then left as it was.
    return {split, std::nullopt};
}

} // namespace obre
