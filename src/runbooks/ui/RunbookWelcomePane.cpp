#include "runbooks/ui/RunbookWelcomePane.h"

#include "platform/ui/FilledBackground.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

RunbookWelcomePane::RunbookWelcomePane(RunbookWorkspaceState &workspace, QWidget *parent)
    : QWidget(parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("RunbookWelcomePane"));
    fillBackground(this, P::hex(QStringLiteral("#1E1E1E")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(0);
    column->addStretch(1);

    auto *message = new QVBoxLayout;
    message->setSpacing(10);
    auto *title = P::label(QStringLiteral("No Runbook Open"), 13, QFont::DemiBold, P::secondary, this);
    title->setObjectName(QStringLiteral("title"));
    message->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = P::label(QStringLiteral("Select a Runbook from the Explorer, or create a new one."), 11, QFont::Normal,
                          P::muted, this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setMaximumWidth(320);
    // Centred by stretches rather than an alignment flag: an aligned label gets its one-line
    // width and the wrapped rest is cut off. The hint takes the whole width up to its 320; the
    // stretches only share what is left beyond that.
    auto *hintRow = new QHBoxLayout;
    hintRow->addStretch(0);
    hintRow->addWidget(hint, 1);
    hintRow->addStretch(0);
    message->addLayout(hintRow);

    auto *button = new BoxButton(P::background, P::line, 4, this);
    button->setObjectName(QStringLiteral("newRunbookButton"));
    button->setAccessibleText(QStringLiteral("New Runbook"));
    button->setCursor(Qt::PointingHandCursor);
    auto *buttonRow = new QHBoxLayout(button);
    buttonRow->setContentsMargins(12, 5, 12, 5);
    buttonRow->addWidget(P::label(QStringLiteral("New Runbook"), 11, QFont::Medium, P::primary, button));
    connect(button, &QAbstractButton::clicked, this, &RunbookWelcomePane::openNewRunbookPage);
    message->addSpacing(4);
    message->addWidget(button, 0, Qt::AlignHCenter);
    column->addLayout(message);
    column->addStretch(1);

    auto *shortcut = new QHBoxLayout;
    shortcut->setSpacing(6);
    shortcut->addStretch(1);
    shortcut->addWidget(keycap(QStringLiteral("Ctrl+Shift+P"), this));
    shortcut->addWidget(P::label(QStringLiteral("Command Palette"), 10, QFont::Normal, P::muted, this));
    shortcut->addStretch(1);
    column->addLayout(shortcut);
}

QWidget *RunbookWelcomePane::keycap(const QString &text, QWidget *parent)
{
    auto *cap = new RoundedBox(P::background, P::line, 3, parent);
    cap->setObjectName(QStringLiteral("keycap"));
    auto *row = new QHBoxLayout(cap);
    row->setContentsMargins(5, 1, 5, 1);
    auto *label = P::label(text, 10, QFont::DemiBold, P::secondary, cap);
    label->setObjectName(QStringLiteral("keycapText"));
    row->addWidget(label);
    return cap;
}

void RunbookWelcomePane::openNewRunbookPage()
{
    m_workspace.setWorkbenchOverlay(RunbookWorkspaceState::WorkbenchOverlay::newRunbook());
}

} // namespace obre
