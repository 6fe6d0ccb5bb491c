/*
 * Builds the sheet that creates a service account, with a form model in the middle of everything.
 * Handlers on the fields write what the user enters into that form, and the manifest is generated
 * from it afresh for each preview or create request. Changes of name or namespace also run the
 * validation that decides whether the form counts as valid. Changes in the store, in the namespace
 * or in the chosen pull secrets lead to one refresh that keeps the suggestion chips in step. The
 * optional settings sit in a folding area whose height changes are passed up through the layouts.
 */
#include "kubernetes/ui/rbac/ServiceAccountCreationSheet.h"

#include "kubernetes/models/RBACManifest.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/rbac/KVPairEditor.h"
#include "kubernetes/ui/rbac/RBACTokenizedInput.h"
#include "platform/ui/Motion.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/SwitchToggle.h"
#include "platform/ui/Symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// The outline is half a point wide: one pixel at half the strength of its colour.
QString chipStyle(bool chosen)
{
    // Both styles share font size, border width, radius and padding, so choosing a chip recolours
    // it without shifting its neighbours.
    return chosen ? u"QPushButton { color: #F97316; background: rgba(249,115,22,0.1); font-size: 10px;"
                    " border: 1px solid rgba(249,115,22,0.15); border-radius: 4px; padding: 3px 7px; }"_s
                  : u"QPushButton { color: #A0A0A0; background: rgba(255,255,255,0.05); font-size: 10px;"
                    " border: 1px solid rgba(255,255,255,0.03); border-radius: 4px; padding: 3px 7px; }"_s;
}

} // namespace

// The widgets are built and connected first and filled last. The handlers reach members that are
// created further down, such as the chip row, so nothing may trigger them before the closing
// refreshChoices().
ServiceAccountCreationSheet::ServiceAccountCreationSheet(K8sResource resource, QUuid clusterId,
                                                         RBACSheetServices services, QWidget *parent)
    : RBACSheetFrame(u"person.crop.circle"_s, u"Create Service Account"_s, 480, parent)
    , m_resource(resource)
    , m_clusterId(clusterId)
    , m_services(std::move(services))
{
    m_name = new QLineEdit;
    m_name->setObjectName(u"RBACAccountName"_s);
    m_name->setPlaceholderText(u"e.g. monitoring-agent"_s);
    m_name->setFrame(false);
    m_nameMessage = addSection(u"NAME"_s, m_name);
    // textEdited fires for the user's typing only, not for setText, so setting the field from code
    // would not reach the form.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form.name = text;
        revalidate();
    });

    m_namespace = new K8sNamespacePicker;
    m_namespaceMessage = addSection(u"NAMESPACE"_s, m_namespace);
    // Unlike textEdited, this signal also comes when code changes the selection. The suggestions
    // depend on the namespace, so they are refreshed together with the validation.
    connect(m_namespace, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        m_form.namespaceName = name;
        refreshSuggestions();
        revalidate();
    });

    auto *advancedBlock = new QWidget;
    auto *advancedColumn = new QVBoxLayout(advancedBlock);
    advancedColumn->setContentsMargins(0, 0, 0, 0);
    advancedColumn->setSpacing(14);
    m_advancedButton = RBACSheetFrame::flatButton(u"RBACAdvancedHeading"_s);
    auto *middle = new QWidget;
    auto *middleRow = new QHBoxLayout(middle);
    middleRow->setContentsMargins(0, 0, 0, 0);
    middleRow->setSpacing(6);
    m_chevron = sheetParts::symbol(u"chevron.right"_s, u"#6E6E6E"_s, 8);
    middleRow->addWidget(m_chevron);
    middleRow->addWidget(capsText(u"  ADVANCED  "_s, 9, u"#6E6E6E"_s));
    middleRow->addWidget(sheetParts::text(u"optional"_s, 9, sheetParts::alpha(u"#6E6E6E"_s, 0.6)));
    auto *headingLayout = new QHBoxLayout(m_advancedButton);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->addWidget(hairlineCaption(middle));
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it. Without this minimum the heading row could be cut off.
    m_advancedButton->setMinimumHeight(headingLayout->sizeHint().height());
    advancedColumn->addWidget(m_advancedButton);
    connect(m_advancedButton, &QPushButton::clicked, this, [this] { setAdvancedOpen(!m_advanced->isOpen()); });

    auto *advancedContent = new QWidget;
    auto *section = new QVBoxLayout(advancedContent);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(16);

    auto *secrets = new QVBoxLayout;
    secrets->setSpacing(5);
    secrets->addWidget(capsText(u"IMAGE PULL SECRETS"_s, 9.5, u"#A0A0A0"_s));
    m_pullSecrets = new RBACTokenizedInput(u"Type secret name, press Return to add\u2026"_s);
    m_pullSecrets->setObjectName(u"RBACPullSecrets"_s);
    secrets->addWidget(m_pullSecrets);
    // A name typed or removed in the field can match a chip, so the chips are restyled at each
    // change.
    connect(m_pullSecrets, &RBACTokenizedInput::tokensChanged, this, [this](const QStringList &tokens) {
        m_form.imagePullSecrets = tokens;
        refreshSuggestions();
    });
    auto *strip = new QScrollArea;
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selector reaches the viewport and the chip row inside it as well. Both would otherwise
    // paint their own background over the sheet.
    strip->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *chipRow = new QWidget;
    m_chips = new QHBoxLayout(chipRow);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(5);
    // This stretch stays the last item of the row for good: it pushes the chips to the left, and
    // refreshSuggestions() counts on it being there.
    m_chips->addStretch();
    strip->setWidget(chipRow);
    strip->setFixedHeight(24);
    m_chipStrip = strip;
    secrets->addWidget(strip);
    section->addLayout(secrets);

    auto *automount = new QHBoxLayout;
    automount->setSpacing(10);
    m_automount = new SwitchToggle;
    m_automount->setObjectName(u"RBACAutomount"_s);
    // Set before the handler is connected, so this settles what the switch shows and does not
    // write to the form.
    m_automount->setChecked(true);
    m_automount->setMotion(Motion::easeInOut(0.15));
    auto *switchFrame = new QWidget;
    switchFrame->setFixedWidth(36);
    auto *switchCentre = new QHBoxLayout(switchFrame);
    switchCentre->setContentsMargins(0, 0, 0, 0);
    switchCentre->addWidget(m_automount, 0, Qt::AlignCenter);
    automount->addWidget(switchFrame);
    auto *automountText = new QVBoxLayout;
    automountText->setSpacing(2);
    automountText->addWidget(sheetParts::text(u"Automount service account token"_s, 11, u"#E8E8E8"_s, QFont::Medium));
    QLabel *note = sheetParts::text(u"Mount the API token automatically into pods using this account."_s, 10,
                                    u"#6E6E6E"_s);
    note->setWordWrap(true);
    automountText->addWidget(note);
    automount->addLayout(automountText, 1);
    section->addLayout(automount);
    connect(m_automount, &SwitchToggle::switched, this, [this](bool on) {
        m_automount->setChecked(on);
        m_form.automountServiceAccountToken = on;
    });

    m_labels = new KVPairEditor(u"LABELS"_s, u"app"_s, u"my-app"_s, QColor::fromRgbF(1, 1, 1, 0.07f));
    section->addWidget(m_labels);
    connect(m_labels, &KVPairEditor::pairsChanged, this,
            [this](const QList<KVPairEditor::Entry> &pairs) { m_form.labels = pairs; });
    m_annotations = new KVPairEditor(u"ANNOTATIONS"_s, u"key"_s, u"value"_s, QColor::fromRgbF(1, 1, 1, 0.07f));
    section->addWidget(m_annotations);
    connect(m_annotations, &KVPairEditor::pairsChanged, this,
            [this](const QList<KVPairEditor::Entry> &pairs) { m_form.annotations = pairs; });
    // It enters and leaves with a fade joined to a move from and to the top edge.
    m_advanced = new RevealArea(advancedContent, Motion::easeOut(0.18), false);
    m_advanced->setObjectName(u"RBACAdvancedSection"_s);
    // The reveal reports each step of its animation, and the layouts above are recomputed at each
    // one so that the sheet follows the moving height.
    connect(&m_advanced->shown(), &MotionValue::changed, this, [this] { relayoutUpwards(m_advanced); });
    advancedColumn->addWidget(m_advanced);
    addBlock(advancedBlock);

    connect(this, &RBACSheetFrame::previewRequested, this, [this] { runRBACPreview(this, m_services, manifest()); });
    connect(this, &RBACSheetFrame::createRequested, this, [this] {
        // The trimmed name goes only into the title of the action; the manifest is built from the
        // form as it stands.
        runRBACApply(this, m_services, manifest(), u"Create ServiceAccount "_s + m_form.name.trimmed(),
                     u"ServiceAccount"_s);
    });
    if (m_services.store)
        connect(m_services.store, &KubernetesStore::kindRowsChanged, this, [this](const QUuid &id, K8sResource kind) {
            // Rows of other clusters and other kinds have no part in this sheet. Namespaces fill
            // the picker and secrets fill the chips.
            if (id == m_clusterId && (kind == K8sResource::namespaces || kind == K8sResource::secrets))
                refreshChoices();
        });
    refreshChoices();
    revalidate();
    resize(480, 600);
}

QString ServiceAccountCreationSheet::manifest() const
{
    // When the builder yields no manifest the result is an empty string, so callers need no
    // optional.
    return kube::RBACManifestBuilder::serviceAccountYAML(m_form).value_or(QString());
}

QPushButton *ServiceAccountCreationSheet::suggestion(const QString &secret) const
{
    // Finds a chip by the object name refreshSuggestions() gave it. The result is null for a
    // secret that is not currently offered.
    return m_chipStrip->findChild<QPushButton *>(u"RBACSecretChip:"_s + secret);
}

void ServiceAccountCreationSheet::showEvent(QShowEvent *event)
{
    RBACSheetFrame::showEvent(event);
    if (m_services.store
        && rbacChoices::ensureNamespaceOption(m_services.store->state(m_clusterId), m_form.namespaceName)) {
        // If the picker already shows this text, no change signal follows. The two calls below
        // therefore bring chips and messages up to date in either case.
        m_namespace->setCurrentText(m_form.namespaceName);
        refreshSuggestions();
        revalidate();
    }
}

void ServiceAccountCreationSheet::refreshChoices()
{
    const KubernetesClusterRuntimeState &state = rbacChoices::clusterState(m_services.store, m_clusterId);
    rbacChoices::fillNamespaceChoices(m_namespace, state, m_form.namespaceName);
    // Called directly because the namespace text may stay the same while the secrets change, and
    // then the picker's handler would not run.
    refreshSuggestions();
}

// Works in two stages: the chips are rebuilt only if the list of options differs from the last
// one, while visibility, placeholder and chip styles are renewed on every call.
void ServiceAccountCreationSheet::refreshSuggestions()
{
    const KubernetesClusterRuntimeState &state = rbacChoices::clusterState(m_services.store, m_clusterId);
    const QStringList options = rbacChoices::pullSecretOptions(state, m_form.namespaceName);
    // A click on a chip ends up here again from that chip's own signal. With unchanged options the
    // rebuild is skipped, so the chip lives on and is only restyled.
    if (options != m_suggested) {
        m_suggested = options;
        // The count stops at one because the last item is the trailing stretch, which has to
        // survive.
        while (m_chips->count() > 1)
            delete m_chips->takeAt(0)->widget();
        for (const QString &secret : options) {
            auto *chip = new QPushButton(secret);
            chip->setObjectName(u"RBACSecretChip:"_s + secret);
            chip->setCursor(Qt::PointingHandCursor);
            // Inserts just before the stretch, which keeps the order of the options: with only the
            // stretch present the first chip goes to index 0, the next to index 1.
            m_chips->insertWidget(m_chips->count() - 1, chip);
            connect(chip, &QPushButton::clicked, this, [this, secret] {
                QStringList tokens = m_form.imagePullSecrets;
                const auto same = [&](const QString &name) {
                    // The same visible name can be encoded in two ways. An "e" followed by a
                    // combining accent is composed into the single accented letter here, so it
                    // matches an option spelled with that letter.
                    return name.normalized(QString::NormalizationForm_C) == secret;
                };
                // A click toggles. With tokens a and b, clicking a leaves b; clicking it again
                // gives b, a, since a returned name goes to the end. Removal takes out every token
                // that matches, whatever its spelling.
                if (std::ranges::any_of(tokens, same))
                    tokens.removeIf(same);
                else
                    tokens.append(secret);
                m_pullSecrets->setTokens(tokens);
                // Written here explicitly, so the form is right before the refresh below whether
                // or not setTokens reports a change.
                m_form.imagePullSecrets = tokens;
                refreshSuggestions();
            });
        }
    }
    m_chipStrip->setVisible(!options.isEmpty());
    m_pullSecrets->field()->setPlaceholderText(options.isEmpty() ? u"Type secret name, press Return to add\u2026"_s
                                                                 : u"Select or type secret name\u2026"_s);
    for (const QString &secret : options) {
        const bool chosen = std::ranges::any_of(m_form.imagePullSecrets, [&](const QString &name) {
            return name.normalized(QString::NormalizationForm_C) == secret;
        });
        // The lookup finds a chip for each option, because the rebuild above has already brought
        // the row in line with this list.
        suggestion(secret)->setStyleSheet(chipStyle(chosen));
    }
}

void ServiceAccountCreationSheet::revalidate()
{
    // The whole form is checked on each call, so a message or error outline from an earlier state
    // disappears as soon as its cause is gone.
    const auto result = m_form.validate();
    setMessage(m_nameMessage, result.nameError);
    setMessage(m_namespaceMessage, result.namespaceError);
    m_name->setStyleSheet(textFieldStyle(result.nameError.has_value()));
    setFormValid(result.isValid());
}

void ServiceAccountCreationSheet::setAdvancedOpen(bool open)
{
    // Folding keeps everything in the form; only a secret name typed and not added goes.
    if (!open)
        m_pullSecrets->field()->clear();
    m_advanced->setOpen(open);
    m_chevron->setPixmap(
        Symbols::icon(open ? u"chevron.down"_s : u"chevron.right"_s, QColor(u"#6E6E6E"_s)).pixmap(8, 8));
    // The animation relayouts at its own steps; this call covers the moment of the switch itself.
    relayoutUpwards(m_advanced);
}

} // namespace obre

#include "moc_ServiceAccountCreationSheet.cpp"
