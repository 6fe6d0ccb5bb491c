#include "sessionimport/ui/SSHImportWizard.h"

#include "appstate/AppState.h"
#include "model/ui/ConfirmationDialogs.h"
#include "platform/ui/Motion.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ConfirmStepView.h"
#include "sessionimport/ui/DefaultsStepView.h"
#include "sessionimport/ui/ImportStepIndicator.h"
#include "sessionimport/ui/ImportWizardParts.h"
#include "sessionimport/ui/MappingStepView.h"
#include "sessionimport/ui/PreviewStepView.h"
#include "sessionimport/ui/ResultStepView.h"
#include "sessionimport/ui/UploadStepView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QApplication>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

SSHImportWizard::SSHImportWizard(AppState &appState, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_dismiss(std::move(dismiss))
    , m_state(new SSHImportState(this))
{
    setObjectName(QStringLiteral("SSHImportWizard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SSHImportWizard { background: %1; }").arg(hex(background)));
    // 820×620 where the window has the room; a smaller window gets a smaller sheet whose steps
    // scroll, never one cut off at the window's edges.
    setMinimumSize(560, 420);
    setMaximumSize(820, 620);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const WizardHeader head = wizardHeader(QStringLiteral("square.and.arrow.down.on.square"), [this] { m_dismiss(); });
    QVBoxLayout *header = head.layout;
    m_title = head.title;
    m_subtitle = head.subtitle;
    header->addWidget(new ImportStepIndicator(*m_state));
    column->addLayout(header);
    column->addWidget(separator(0.25));

    m_stepHolder = new QVBoxLayout;
    m_stepHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_stepHolder, 1);

    m_footerRule = separator(0.25);
    column->addWidget(m_footerRule);
    m_footer = new QWidget;
    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(20, 14, 20, 14);
    footer->setSpacing(12);
    m_back = plainButton(QStringLiteral("Back"), 13, secondaryText);
    connect(m_back, &QPushButton::clicked, this, [this] {
        m_state->setStep(ImportWizardStep(std::max(0, int(m_state->step()) - 1)));
    });
    footer->addWidget(m_back);
    footer->addStretch();
    QPushButton *cancel = plainButton(QStringLiteral("Cancel"), 13, mutedText);
    connect(cancel, &QPushButton::clicked, this, [this] { m_dismiss(); });
    footer->addWidget(cancel);
    m_primary = new QPushButton;
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, &SSHImportWizard::goForward);
    footer->addWidget(m_primary);
    column->addWidget(m_footer);

    installWizardKeys(
        this,
        [this] {
            if (auto *upload = qobject_cast<UploadStepView *>(m_stepView))
                upload->paste();
        },
        m_primary);

    connect(m_state, &SSHImportState::changed, this, [this] {
        if (int(m_state->step()) != m_shownStep)
            showStep();
        refreshFooter();
    });
    showStep();
    refreshFooter();
}

SSHImportWizard::~SSHImportWizard() = default;

void SSHImportWizard::showStep()
{
    m_shownStep = int(m_state->step());
    const bool moved = m_stepView != nullptr; // the first step shows as it is
    if (m_stepView) {
        // Later: the old step may be the sender of the change that brought us here.
        m_stepHolder->removeWidget(m_stepView);
        m_stepView->hide();
        m_stepView->deleteLater();
    }
    const auto sessions = [this] { return m_appState.inventory().sessions(); };
    switch (m_state->step()) {
    case ImportWizardStep::upload:
        m_stepView = new UploadStepView(*m_state);
        break;
    case ImportWizardStep::mapping:
        m_stepView = new MappingStepView(*m_state);
        break;
    case ImportWizardStep::defaults:
        m_stepView = new DefaultsStepView(*m_state);
        break;
    case ImportWizardStep::preview:
        m_stepView = new PreviewStepView(*m_state, sessions);
        break;
    case ImportWizardStep::confirm:
        m_stepView = new ConfirmStepView(*m_state, sessions);
        break;
    case ImportWizardStep::result:
        m_stepView = new ResultStepView(*m_state, [this] { m_dismiss(); });
        break;
    }
    m_stepHolder->addWidget(m_stepView);
    m_stepView->show();
    if (moved)
        fadeIn(m_stepView, Motion::easeInOut(0.15));
    const bool result = m_state->step() == ImportWizardStep::result;
    m_footer->setVisible(!result);
    m_footerRule->setVisible(!result);
    // The old step took the focus with it: the keys stay with the sheet.
    if (result)
        m_stepView->setFocus();
    else if (!isAncestorOf(QApplication::focusWidget()))
        setFocus();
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
        m_primary->setText(QStringLiteral("Next: Map Columns"));
        m_primary->setEnabled(m_state->parseResult().has_value());
        break;
    case ImportWizardStep::mapping:
        m_primary->setText(QStringLiteral("Next: Set Defaults"));
        m_primary->setEnabled(m_state->isMapped(ImportTargetField::host));
        break;
    case ImportWizardStep::defaults:
        m_primary->setText(QStringLiteral("Next: Review Rows"));
        m_primary->setEnabled(true);
        break;
    case ImportWizardStep::preview:
        m_primary->setText(QStringLiteral("Next: Confirm Import"));
        m_primary->setEnabled(!m_state->previewRows().isEmpty());
        break;
    case ImportWizardStep::confirm: {
        const qsizetype count = m_state->rowsToImport().size();
        m_primary->setText(QStringLiteral("Import ") + QString::number(count) + QStringLiteral(" SSH Session")
                           + (count == 1 ? QString() : QStringLiteral("s")));
        m_primary->setEnabled(count > 0);
        break;
    }
    case ImportWizardStep::result:
        break;
    }
    if (step == ImportWizardStep::confirm)
        styleConfirm(m_primary);
    else
        stylePrimary(m_primary);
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
        m_state->rebuildPreviewRows(m_appState.inventory().sessions());
        m_state->setStep(ImportWizardStep::preview);
        break;
    case ImportWizardStep::preview:
        m_state->setStep(ImportWizardStep::confirm);
        break;
    case ImportWizardStep::confirm:
        runImport();
        break;
    case ImportWizardStep::result:
        break;
    }
}

void SSHImportWizard::runImport()
{
    const std::optional<SafeguardConfirmation> confirmation =
        m_state->importConfirmation(m_appState.inventory().sessions());
    if (!confirmation) {
        m_state->performImport(m_appState);
        return;
    }
    QPointer<SSHImportWizard> self(this);
    requireTypedConfirmation(confirmation->title, confirmation->message, confirmation->phrase.value_or(QString()),
                             confirmation->buttonTitle, [self] {
                                 if (self)
                                     self->m_state->performImport(self->m_appState);
                             });
}

} // namespace obre

#include "moc_SSHImportWizard.cpp"
