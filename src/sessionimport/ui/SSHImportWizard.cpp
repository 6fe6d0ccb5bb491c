/*
 * Runs the CSV import as a sheet that shows one step view at a time over a shared SSHImportState.
 * The footer buttons change the step in that state, and its changed signal comes back here, where
 * a new step swaps the view and the footer is refreshed either way. The work between steps sits in
 * goForward: preview rows are built on leaving the defaults, and the import starts from the
 * confirm step. Neither goBack nor goForward builds a view directly.
 */
#include "sessionimport/ui/SSHImportWizard.h"

#include "appstate/AppState.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ConfirmStepView.h"
#include "sessionimport/ui/DefaultsStepView.h"
#include "sessionimport/ui/ImportStepIndicator.h"
#include "sessionimport/ui/ImportWizardParts.h"
#include "sessionimport/ui/MappingStepView.h"
#include "sessionimport/ui/PreviewStepView.h"
#include "sessionimport/ui/ResultStepView.h"
#include "sessionimport/ui/UploadStepView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace obre {

using namespace importParts;

SSHImportWizard::SSHImportWizard(AppState &appState, std::function<void()> dismiss, QWidget *parent)
    : ImportWizardFrame({QStringLiteral("SSHImportWizard"), QStringLiteral("square.and.arrow.down.on.square"), {820, 620},
                         QStringLiteral("Back"), true, 12},
                        std::move(dismiss), parent)
    , m_appState(appState)
    , m_state(new SSHImportState(this))
{
    auto *indicator = new ImportStepIndicator(*m_state);
    indicator->setObjectName(QStringLiteral("stepIndicator"));
    // Going back through the indicator moves in the default animation, a little slower.
    connect(indicator, &ImportStepIndicator::stepChosen, this,
            [this] { m_nextMotion = Motion::easeInOut(0.35); });
    m_header->addWidget(indicator);
    installWizardKeys(this, [this] { paste(); }, m_forward);

    // A change that keeps the step, such as another session type, only refreshes the footer.
    // Rebuilding the view each time would throw away its focus and scroll position.
    connect(m_state, &SSHImportState::changed, this, [this] {
        if (int(m_state->step()) != m_shownStep)
            showStep();
        refreshFooter();
    });
    // The connection above reacts to later changes only, so the first view and footer are put up
    // directly.
    showStep();
    refreshFooter();
}

SSHImportWizard::~SSHImportWizard() = default;

void SSHImportWizard::paste()
{
    // On the other steps the cast gives null and the paste does nothing.
    if (auto *upload = qobject_cast<UploadStepView *>(stepView()))
        upload->paste();
}

void SSHImportWizard::showStep()
{
    // Recorded before the view is built, so a changed signal arriving meanwhile finds the step
    // already shown and does not build it twice.
    m_shownStep = int(m_state->step());
    // Passed on as a function, so preview and confirm get the sessions saved at the moment they
    // ask and not a list taken when the view was made.
    const auto sessions = [this] { return m_appState.inventory().sessions(); };
    QWidget *step = nullptr;
    switch (m_state->step()) {
    case ImportWizardStep::upload:
        step = new UploadStepView(*m_state);
        break;
    case ImportWizardStep::mapping:
        step = new MappingStepView(*m_state);
        break;
    case ImportWizardStep::defaults:
        step = new DefaultsStepView(*m_state);
        break;
    case ImportWizardStep::preview:
        step = new PreviewStepView(*m_state, sessions);
        break;
    case ImportWizardStep::confirm:
        step = new ConfirmStepView(*m_state, sessions);
        break;
    case ImportWizardStep::result:
        step = new ResultStepView(*m_state, [this] { m_dismiss(); });
        break;
    }
    // The import shows its result at once; every other move fades the new step in.
    const bool result = m_state->step() == ImportWizardStep::result;
    // The exchange empties m_nextMotion, so the slower motion set by the indicator serves one move
    // and the next falls back to 0.15 seconds. It is emptied even when the result step ignores the
    // motion.
    const Motion motion = std::exchange(m_nextMotion, std::nullopt).value_or(Motion::easeInOut(0.15));
    replaceStep(step, result, result ? std::nullopt : std::optional(motion));
}

void SSHImportWizard::goBack()
{
    // Relies on the enum values following the order of the steps: preview minus one is defaults.
    // The bound keeps upload at 0.
    m_state->setStep(ImportWizardStep(std::max(0, int(m_state->step()) - 1)));
}

void SSHImportWizard::refreshFooter()
{
    const bool rdp = m_state->sessionType() == SessionType::rdp;
    m_title->setText(rdp ? QStringLiteral("Bulk Import RDP Sessions") : QStringLiteral("Bulk Import SSH Sessions"));
    m_subtitle->setText((rdp ? QStringLiteral("RDP") : QStringLiteral("SSH"))
                        + QStringLiteral(" sessions  \u00B7  CSV import wizard"));
    const ImportWizardStep step = m_state->step();
    m_back->setVisible(step != ImportWizardStep::upload && step != ImportWizardStep::result);
    switch (step) {
    case ImportWizardStep::upload:
        m_forward->setText(QStringLiteral("Next: Map Columns"));
        m_forward->setEnabled(m_state->parseResult().has_value());
        break;
    case ImportWizardStep::mapping:
        m_forward->setText(QStringLiteral("Next: Set Defaults"));
        m_forward->setEnabled(m_state->isMapped(ImportTargetField::host));
        break;
    case ImportWizardStep::defaults:
        m_forward->setText(QStringLiteral("Next: Review Rows"));
        m_forward->setEnabled(true);
        break;
    case ImportWizardStep::preview:
        m_forward->setText(QStringLiteral("Next: Confirm Import"));
        // Rows that merely exist are enough to go on. Whether any of them will be imported is
        // checked on the confirm step, where a count of 0 disables the button.
        m_forward->setEnabled(!m_state->previewRows().isEmpty());
        break;
    case ImportWizardStep::confirm: {
        const qsizetype count = m_state->rowsToImport().size();
        m_forward->setText(QStringLiteral("Import ") + QString::number(count) + QStringLiteral(" SSH Session")
                           + (count == 1 ? QString() : QStringLiteral("s")));
        m_forward->setEnabled(count > 0);
        break;
    }
    case ImportWizardStep::result:
        break;
    }
    if (step == ImportWizardStep::confirm)
        styleConfirm(m_forward);
    else
        stylePrimary(m_forward);
}

void SSHImportWizard::goForward()
{
    switch (m_state->step()) {
    case ImportWizardStep::upload:
        m_state->setStep(ImportWizardStep::mapping);
        break;
    case ImportWizardStep::mapping:
        m_state->setStep(ImportWizardStep::defaults);
        break;
    case ImportWizardStep::defaults:
        // The rows are built before the step changes, so the preview view finds them ready. Coming
        // back to the defaults and going forward again builds them anew against the sessions saved
        // by then.
        m_state->rebuildPreviewRows(m_appState.inventory().sessions());
        m_state->setStep(ImportWizardStep::preview);
        break;
    case ImportWizardStep::preview:
        m_state->setStep(ImportWizardStep::confirm);
        break;
    case ImportWizardStep::confirm:
        // No step is set here. The result view appears once the state itself reports the result
        // step, so until then the wizard stays on confirm.
        importAfterConfirmation(m_state, m_appState);
        break;
    case ImportWizardStep::result:
        break;
    }
}

} // namespace obre

#include "moc_SSHImportWizard.cpp"
