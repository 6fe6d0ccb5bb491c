/*
 * Shows the outcome of a finished import with a single Close button, which runs the callback the
 * owner handed in.
 */
#include "sessionimport/ui/ResultStepView.h"

#include "platform/ui/SheetParts.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

ResultStepView::ResultStepView(const SSHImportState &state, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addStretch();
    // The summary is read once, here, and the view follows no later change of the state, so it has
    // to be built after the import has finished.
    importOutcome(column, state.importSummary());
    auto *close = new QPushButton(QStringLiteral("Close"));
    stylePrimary(close);
    connect(close, &QPushButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
    column->addSpacing(8);
    column->addWidget(close, 0, Qt::AlignHCenter);
    column->addStretch();
    setFocusProxy(close);
}

} // namespace obre

#include "moc_ResultStepView.cpp"
