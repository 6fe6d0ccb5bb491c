/*
 * Asks the user to approve or cancel one step on one target and hands the answer to the execution
 * registry. The constructor builds the whole sheet from the request; both buttons then lead to
 * decide, which sends the answer under the execution's and the request's ids. When the request
 * demands a typed phrase, the Approve button is enabled only while the field holds exactly that
 * phrase.
 */
#include "runbooks/ui/ConfirmationSheet.h"

#include "platform/ui/FilledBackground.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {
QPushButton *sheetButton(const QString &text, const QString &style, QFont::Weight weight, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(P::font(12, weight));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the phrase
    // field would then click one of them.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}
} // namespace

// The request is moved into m_request, so the body must read that member; the parameter no longer
// holds the data.
ConfirmationSheet::ConfirmationSheet(QUuid executionId, RunbookConfirmationRequest request,
                                     RunbookExecutionRegistry &registry, QWidget *parent)
    : QDialog(parent), m_executionId(executionId), m_request(std::move(request)), m_registry(registry)
{
    setObjectName(QStringLiteral("confirmationSheet"));
    setWindowTitle(QStringLiteral("Confirmation required"));
    // Window modality blocks the parent window and its ancestors, while other windows of the
    // program stay usable.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    fillBackground(this, P::background);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(P::symbol(QStringLiteral("hand.raised.fill"), P::accent, 20, this));
    titleRow->addWidget(P::label(QStringLiteral("Confirmation required"), 14, QFont::DemiBold, P::primary, this));
    titleRow->addStretch();
    column->addLayout(titleRow);

    auto *details = new QVBoxLayout;
    details->setSpacing(3);
    QLabel *step = P::label(m_request.stepTitle, 13, QFont::DemiBold, P::primary, this);
    step->setObjectName(QStringLiteral("stepTitle"));
    details->addWidget(step);
    QLabel *target = P::label(QStringLiteral("on ") + m_request.targetName, 12, QFont::Medium, P::muted, this);
    target->setObjectName(QStringLiteral("targetName"));
    details->addWidget(target);
    QLabel *message = P::label(m_request.message, 12, QFont::Normal, P::secondary, this);
    message->setObjectName(QStringLiteral("message"));
    // The sheet's width is fixed at 460, and the margins of 20 on each side leave 420 for the
    // text, so a long message has to grow downwards.
    message->setWordWrap(true);
    details->addWidget(message);
    column->addLayout(details);

    const QString cancelStyle =
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 5px; "
                       "padding: 4px 12px; }")
            .arg(P::secondary.name(), P::background.name(), P::line.name());
    // The translucent colours need the HexArgb form: the plain name() leaves out the alpha value,
    // and the tint would be drawn opaque. The disabled colour matters while the phrase is still
    // incomplete.
    const QString approveStyle =
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 5px; "
                       "padding: 4px 12px; } QPushButton:disabled { color: %4; }")
            .arg(P::primary.name(), P::withOpacity(P::accent, 0.16).name(QColor::HexArgb),
                 P::withOpacity(P::accent, 0.5).name(QColor::HexArgb), P::muted.name());

    // The field is created only for a request with a phrase; the code below tests m_phrase to tell
    // the two kinds of sheet apart.
    if (m_request.requiresTypedPhrase) {
        m_phrase = new QLineEdit(this);
        m_phrase->setObjectName(QStringLiteral("phraseField"));
        m_phrase->setPlaceholderText(QStringLiteral("Type %1 to approve").arg(*m_request.requiresTypedPhrase));
        m_phrase->setFont(P::font(12));
        column->addWidget(m_phrase);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_cancel = sheetButton(QStringLiteral("Cancel"), cancelStyle, QFont::Medium, this);
    m_approve = sheetButton(QStringLiteral("Approve"), approveStyle, QFont::DemiBold, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_approve);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { decide(false); });
    connect(m_approve, &QPushButton::clicked, this, [this] { decide(true); });
    // This comes after the buttons because the update touches m_approve. The comparison is exact:
    // for the phrase "prod", both "Prod" and "prod " keep the button off. Connecting does not emit
    // textChanged, so the direct call is what sets the state for the still empty field.
    if (m_phrase) {
        const auto update = [this] { m_approve->setEnabled(m_phrase->text() == *m_request.requiresTypedPhrase); };
        connect(m_phrase, &QLineEdit::textChanged, this, update);
        update();
    }
}

void ConfirmationSheet::decide(bool approved)
{
    // The typed text goes along on a cancel too, and is empty when no phrase was asked for. This
    // only reports the decision; it does not close the dialog itself.
    m_registry.resolveConfirmation(m_executionId, m_request.id, approved, m_phrase ? m_phrase->text() : QString());
}

} // namespace obre
