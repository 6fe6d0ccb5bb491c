/*
 * Holds the command palette's fixed entries and searches them. all() builds the list once and
 * hands out the same one from then on; filtered() walks it and copies the entries that match. The
 * list's order is therefore also the order of each search result.
 */
#include "runbooks/workbench/RunbookPaletteCommands.h"

#include "core/BlankText.h"

using namespace Qt::StringLiterals;

namespace obre::RunbookPaletteCommands {

const QList<RunbookPaletteCommand> &all()
{
    // The brand-like entries at the top share this tint; the others pass none and leave the colour
    // to whoever draws them.
    const QColor orange(0xF9, 0x73, 0x16);
    // One name for every absent field: nullopt converts to the optional text of a subtitle or
    // shortcut as well as to the optional colour of a tint.
    const std::nullopt_t none = std::nullopt;
    // The values are positional: id, title, subtitle, icon, tint, shortcut. Subtitle and shortcut
    // have the same type, so text put in the wrong one of the two still compiles. An id changed
    // here must be changed where commands are routed too.
    static const QList<RunbookPaletteCommand> commands{
        {u"runbookCreate"_s, u"Runbook: Create"_s, u"Open a New Runbook editor tab"_s, u"plus.square"_s, orange, none},
        {u"runbookRun"_s, u"Runbook: Run"_s, u"Open the Change Review tab for the current runbook"_s, u"play.fill"_s,
         orange, u"Ctrl+R"_s},
        {u"runbookAddStep"_s, u"Runbook: Add Step"_s, u"Open the Language Quick Pick and add a new step"_s, u"plus"_s,
         none, none},
        {u"runbookLanguage"_s, u"Runbook: Change Language of Active Step"_s,
         u"Open the Language Quick Pick for the current step"_s, u"chevron.left.forwardslash.chevron.right"_s, none,
         none},
        {u"quickOpen"_s, u"Go to Step…"_s, u"Fuzzy-search every step across all runbooks"_s,
         u"arrow.right.doc.on.clipboard"_s, none, u"Ctrl+P"_s},
        {u"globalSearch"_s, u"Find in Runbooks…"_s, u"Search names, step titles, and script contents"_s,
         u"magnifyingglass"_s, none, u"Ctrl+Alt+F"_s},
        {u"openExplorer"_s, u"View: Focus Explorer"_s, u"Expand the RUNBOOKS section"_s, u"folder"_s, none, none},
        {u"openChanges"_s, u"View: Focus Changes"_s, none, u"shield.lefthalf.filled"_s, none, none},
        {u"openHistory"_s, u"View: Focus History"_s, none, u"clock.arrow.circlepath"_s, none, none},
        {u"toggleTargets"_s, u"View: Toggle Targets Sidebar"_s, u"Runbook workbench right sidebar"_s,
         u"sidebar.right"_s, none, none},
        {u"togglePanel"_s, u"View: Toggle Bottom Panel"_s, u"Runbook workbench bottom panel"_s,
         u"square.bottomthird.inset.filled"_s, none, u"Ctrl+J"_s},
        {u"openProblems"_s, u"View: Problems"_s, none, u"exclamationmark.triangle.fill"_s, none, none},
        {u"openOutput"_s, u"View: Output"_s, none, u"text.alignleft"_s, none, none},
        {u"openTerminal"_s, u"View: Terminal"_s, none, u"terminal.fill"_s, none, none},
        {u"openSSH"_s, u"View: SSH Session"_s, u"Show the live SSH terminal for the selected target"_s, u"terminal"_s,
         none, none},
        {u"openRDP"_s, u"View: RDP Session"_s, u"Show the live RDP session for the selected target"_s, u"pc"_s, none,
         none},
        {u"openAudit"_s, u"View: Audit"_s, none, u"shield.lefthalf.filled"_s, none, none},
        {u"openTimeline"_s, u"View: Timeline"_s, none, u"clock"_s, none, none},
        {u"openRuns"_s, u"View: Runs"_s, none, u"clock.arrow.circlepath"_s, none, none},
        {u"openPipeline"_s, u"View: Pipeline"_s, none, u"flowchart"_s, none, none},
        {u"closeTab"_s, u"Close Active Editor"_s, none, u"xmark.rectangle"_s, none, u"Ctrl+W"_s},
        {u"reopenTab"_s, u"Reopen Closed Editor"_s, none, u"arrow.uturn.backward"_s, none, u"Ctrl+Shift+T"_s},
        {u"saveAll"_s, u"File: Save Pipeline"_s, none, u"square.and.arrow.down"_s, none, u"Ctrl+S"_s},
        {u"clearTerminal"_s, u"Terminal: Clear"_s, none, u"clear"_s, none, none},
    };
    // The list is a local static, so the reference stays good after the call and callers may keep
    // it.
    return commands;
}

QList<RunbookPaletteCommand> filtered(const QString &query)
{
    // Both sides are lowered before they are compared, which is what makes the search ignore case.
    const QString needle = trimSpacesAndTabs(query).toLower();
    if (needle.isEmpty())
        return all();
    QList<RunbookPaletteCommand> out;
    // The query has to occur as one piece: "search" finds "Go to Step…" and "Find in Runbooks…"
    // through their subtitles, but "runbook step" finds nothing, as its words are not looked up
    // one by one. An entry that matches in both title and subtitle is still added once.
    for (const RunbookPaletteCommand &command : all())
        if (command.title.toLower().contains(needle) || (command.subtitle && command.subtitle->toLower().contains(needle)))
            out << command;
    return out;
}

} // namespace obre::RunbookPaletteCommands
