/*
 * Edits the name, namespace and rules of a Role or ClusterRole and turns them into a manifest.
 * m_form is the sheet's model, and a rule card works on its own copy of one rule, tied to the
 * model by the rule's id. A change in a card runs through edit(), which updates the card and emits
 * ruleChanged; the sheet copies the rule into m_form and calls revalidate(). That spreads
 * messages, numbers the cards and enables the footer. Preview and create both build their YAML
 * from m_form at the moment they are asked.
 */
#include "kubernetes/ui/rbac/RoleCreationSheet.h"

#include "core/BlankText.h"

#include "platform/ui/FlowLayout.h"
#include "kubernetes/models/PolicyRuleEdits.h"
#include "kubernetes/ui/rbac/RBACResourceCatalog.h"
#include "kubernetes/models/RBACManifest.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/rbac/RBACPickers.h"
#include "kubernetes/ui/rbac/RBACTokenizedInput.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Motion.h"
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
namespace edits = kube::ruleEdits;

namespace {

// A rule card's section titles stand a little tighter than the sheet's own.
constexpr qreal ruleTitleSpacing = 0.6;

// A quick group, verb or "*" button: orange while on. Its outline is half a point wide,
// painted, as a style sheet border cannot be.
void styleToggle(QPushButton *button, bool on, int pixelSize, const QString &padding, int radius, double offBackground,
                 double onOutline, int weightOn, int weightOff)
{
    // The inner string gets its number before the outer call fills in its places, so the two uses
    // of %1 don't meet. Off with a background of 0.05 gives "rgba(255,255,255,0.05)".
    button->setStyleSheet(u"QPushButton { color: %1; background: %2; border: none; border-radius: %3px;"
                          " font-size: %4px; font-weight: %5; padding: %6; }"_s.arg(
                              on ? u"#F97316"_s : u"#A0A0A0"_s,
                              on ? u"rgba(249,115,22,0.12)"_s : u"rgba(255,255,255,%1)"_s.arg(offBackground),
                              QString::number(radius), QString::number(pixelSize),
                              QString::number(on ? weightOn : weightOff), padding));
    // Opacities become alphas from 0 to 255: 0.35 gives 89.25, rounded to 89, and the off state's
    // 0.06 gives 15.
    const QColor outline =
        on ? QColor(249, 115, 22, qRound(onOutline * 255)) : QColor(255, 255, 255, qRound(0.06 * 255));
    HairlineOutline::apply(button, outline, radius);
}

// Sets no style; the caller or styleToggle() does that. The object name is the key by which
// groupButton() and its neighbours find the button again.
QPushButton *plainButton(const QString &text, const QString &objectName)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *validationLine()
{
    QLabel *line = sheetParts::text(QString(), 10, u"#F87171"_s);
    // The design font brings in the half-pixel size that the whole-number argument above cannot
    // give.
    line->setFont(designFont(9.5));
    line->hide();
    return line;
}

// A null message leaves just the title, as for the API groups, which have no error line of their
// own.
QHBoxLayout *titleRow(const QString &title, QLabel *message)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    QLabel *label = RBACSheetFrame::capsText(title, 9, u"#6E6E6E"_s, ruleTitleSpacing);
    row->addWidget(label);
    if (message)
        row->addWidget(message);
    row->addStretch();
    return row;
}

// Does for a card's lines what RBACSheetFrame::setMessage() does for a section: nullopt clears and
// hides, and text is led by a dash.
void showMessage(QLabel *line, const std::optional<QString> &message)
{
    line->setText(message ? u"\u2014 "_s + *message : QString());
    line->setVisible(message.has_value());
}

} // namespace

// ---- The rule card ----

RBACRuleEditor::RBACRuleEditor(const Rule &rule, QWidget *parent)
    : QFrame(parent)
    , m_rule(rule)
{
    // The constructor lays out empty areas and buttons first. The chips, colours and counts that
    // depend on the rule are filled in by refresh() at the end, which needs all of these widgets
    // to exist.
    setObjectName(u"RBACRuleEditor"_s);
    setStyleSheet(u"QFrame#RBACRuleEditor { background: rgba(255,255,255,0.03); border: none; border-radius: 8px; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 9, 12, 9);
    m_title = sheetParts::text(QString(), 11, u"#E8E8E8"_s, QFont::DemiBold);
    header->addWidget(m_title);
    header->addStretch();
    m_delete = RBACSheetFrame::flatButton(u"RBACRuleDelete"_s);
    m_delete->setToolTip(u"Delete rule"_s);
    m_delete->setIcon(Symbols::icon(u"trash"_s, QColor(u"#6E6E6E"_s)));
    m_delete->setIconSize(QSize(10, 10));
    // The card only asks to be deleted. The sheet removes the rule from its model and then
    // disposes of the card.
    connect(m_delete, &QPushButton::clicked, this, [this] { emit deleteRequested(m_rule.id); });
    header->addWidget(m_delete);
    column->addLayout(header);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: rgba(255,255,255,0.08); border: none;"_s);
    column->addWidget(divider);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(14);
    column->addLayout(body);

    // API groups
    auto *groups = new QVBoxLayout;
    groups->setSpacing(6);
    groups->addLayout(titleRow(u"API GROUPS"_s, nullptr));
    m_groupChips = new QWidget;
    m_groupFlow = new FlowLayout(4, m_groupChips);
    groups->addWidget(m_groupChips);
    // The quick choices scroll sideways, without indicators, when the card is too narrow.
    auto *quickScroll = new QScrollArea;
    quickScroll->setObjectName(u"RBACQuickGroups"_s);
    quickScroll->setFrameShape(QFrame::NoFrame);
    quickScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    quickScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    quickScroll->setWidgetResizable(true);
    quickScroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    auto *quickRow = new QWidget;
    quickRow->setStyleSheet(u"background: transparent;"_s);
    auto *quick = new QHBoxLayout(quickRow);
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(5);
    // Buttons are appended in the order of commonAPIGroups(), and refresh() pairs the two by
    // index, so the order here must not change alone. The display text names the button, while the
    // value is what enters the rule.
    for (const auto &choice : edits::commonAPIGroups()) {
        QPushButton *button = plainButton(choice.display, u"RBACGroup:"_s + choice.display);
        connect(button, &QPushButton::clicked, this,
                [this, value = choice.value] { edit([&](Rule &r) { edits::toggle(r.apiGroups, value); }); });
        quick->addWidget(button);
        m_groupButtons.append(button);
    }
    m_otherGroup = new RBACInlineTokenInput(u"other\u2026"_s, [this](const QString &group) {
        edit([&](Rule &r) { edits::addAPIGroup(r, group); });
    });
    m_otherGroup->setObjectName(u"RBACOtherGroup"_s);
    quick->addWidget(m_otherGroup);
    quick->addStretch();
    quickScroll->setWidget(quickRow);
    // Fixed to the row's height, measured once the row is complete; left to itself a scroll area
    // would ask for a height of its own.
    quickScroll->setFixedHeight(quickRow->sizeHint().height());
    groups->addWidget(quickScroll);
    body->addLayout(groups);

    // Resources
    auto *resources = new QVBoxLayout;
    resources->setSpacing(6);
    m_resourcesMessage = validationLine();
    resources->addLayout(titleRow(u"RESOURCES"_s, m_resourcesMessage));
    m_resourceChips = new QWidget;
    m_resourceFlow = new FlowLayout(4, m_resourceChips);
    resources->addWidget(m_resourceChips);
    auto *pickRow = new QHBoxLayout;
    pickRow->setSpacing(6);
    m_picker = new RBACResourcePicker;
    // Only resources and API groups are taken over, so verbs, resource names and the id stay as
    // the card has them.
    connect(m_picker, &RBACResourcePicker::ruleChanged, this, [this](const Rule &changed) {
        edit([&](Rule &r) {
            r.resources = changed.resources;
            r.apiGroups = changed.apiGroups;
        });
    });
    pickRow->addWidget(m_picker);
    m_allResources = plainButton(u"*"_s, u"RBACAllResources"_s);
    m_allResources->setToolTip(u"All resources (*)"_s);
    m_allResources->setFixedSize(32, 28);
    connect(m_allResources, &QPushButton::clicked, this, [this] { edit(edits::toggleAllResources); });
    pickRow->addWidget(m_allResources);
    pickRow->addStretch();
    resources->addLayout(pickRow);
    body->addLayout(resources);

    // Verbs
    auto *verbs = new QVBoxLayout;
    verbs->setSpacing(8);
    m_verbsMessage = validationLine();
    verbs->addLayout(titleRow(u"VERBS"_s, m_verbsMessage));
    m_verbArea = new QWidget;
    m_verbFlow = new FlowLayout(5, m_verbArea);
    // The verb doubles as the button's text, and refresh() reads it back from there to see whether
    // the button is on. Changing the text for display would break that match.
    for (const QString &verb : edits::offeredVerbs()) {
        QPushButton *button = plainButton(verb, u"RBACVerb:"_s + verb);
        button->setParent(m_verbArea);
        connect(button, &QPushButton::clicked, this,
                [this, verb] { edit([&](Rule &r) { edits::toggle(r.verbs, verb); }); });
        m_verbFlow->addWidget(button);
        m_verbButtons.append(button);
    }
    verbs->addWidget(m_verbArea);
    auto *presets = new QHBoxLayout;
    presets->setSpacing(6);
    QLabel *presetCaption = sheetParts::text(u"Preset:"_s, 10, u"#6E6E6E"_s);
    presetCaption->setFont(designFont(9.5));
    presets->addWidget(presetCaption);
    for (const auto &preset : kube::RoleCreationFormModel::verbPresets()) {
        QPushButton *button = plainButton(preset.title, u"RBACPreset:"_s + preset.title);
        button->setStyleSheet(u"QPushButton { color: #A0A0A0; background: rgba(255,255,255,0.05); border: none;"
                              " border-radius: 4px; font-size: 10px; padding: 3px 7px; }"_s);
        connect(button, &QPushButton::clicked, this,
                [this, list = preset.verbs] { edit([&](Rule &r) { r.verbs = list; }); });
        presets->addWidget(button);
        m_presetButtons.append(button);
    }
    presets->addStretch();
    verbs->addLayout(presets);
    body->addLayout(verbs);

    // Resource names
    auto *names = new QVBoxLayout;
    names->setSpacing(6);
    m_namesButton = RBACSheetFrame::flatButton(u"RBACResourceNamesFold"_s);
    auto *fold = new QHBoxLayout(m_namesButton);
    fold->setContentsMargins(0, 0, 0, 0);
    fold->setSpacing(5);
    m_namesChevron = new QLabel;
    fold->addWidget(m_namesChevron);
    fold->addWidget(RBACSheetFrame::capsText(u"RESOURCE NAMES"_s, 9, u"#6E6E6E"_s, ruleTitleSpacing));
    fold->addWidget(sheetParts::text(u"optional"_s, 9, sheetParts::alpha(u"#6E6E6E"_s, 0.6)));
    m_namesCount = sheetParts::text(QString(), 9, u"#A0A0A0"_s);
    fold->addWidget(m_namesCount);
    fold->addStretch();
    // A QPushButton sizes itself by its own text and icon, and this one has neither, so the height
    // of the layout inside it is passed on as a minimum.
    m_namesButton->setMinimumHeight(fold->sizeHint().height());
    connect(m_namesButton, &QPushButton::clicked, this, [this] {
        m_showResourceNames = !m_showResourceNames;
        // The field comes and goes in a 0.15 s ease-out fade.
        const Motion fold = Motion::easeOut(0.15);
        // A name typed but never added goes with the folded field: shown again, it is empty.
        if (!m_showResourceNames) {
            fadeOut(m_names, fold);
            m_names->field()->clear();
        }
        refresh();
        // The fade in waits for refresh(), which has by now made the field visible and made room
        // for it in the card. The fade out starts before refresh() hides the field.
        if (m_showResourceNames)
            fadeIn(m_names, fold);
    });
    names->addWidget(m_namesButton);
    m_names = new RBACTokenizedInput(u"e.g. my-pod \u2014 restrict to specific names\u2026"_s, m_rule.resourceNames);
    // The edit leads back to setTokens() through refresh(), but by then the two lists are equal
    // and the call returns at once, so there is no loop.
    connect(m_names, &RBACTokenizedInput::tokensChanged, this,
            [this](const QStringList &tokens) { edit([&](Rule &r) { r.resourceNames = tokens; }); });
    names->addWidget(m_names);
    body->addLayout(names);

    // A first number, so that the title is not blank; the sheet's revalidate() gives the card its
    // real place.
    setIndex(1);
    refresh();
    HairlineOutline::apply(this, QColor(255, 255, 255, qRound(0.07 * 255)), 8);
}

// A small field that keeps no list of its own: it hands finished text to onCommit. An empty
// callback is allowed, and the text is then just cleared.
RBACInlineTokenInput::RBACInlineTokenInput(const QString &placeholder,
                                           std::function<void(const QString &)> onCommit, QWidget *parent)
    : QLineEdit(parent)
    , m_onCommit(std::move(onCommit))
{
    setPlaceholderText(placeholder);
    setFrame(false);
    // An 80-point field inside 7 points left and right, 4 above and below.
    setFixedWidth(94);
    setStyleSheet(u"QLineEdit { background: rgba(255,255,255,0.05); color: #E8E8E8; font-size: 10px;"
                  " border: none; border-radius: 4px; padding: 4px 7px; }"_s);
    paintOutline();
    connect(this, &QLineEdit::returnPressed, this, &RBACInlineTokenInput::commit);
}

// The text is copied before the field is cleared, and cleared before the callback runs, so the
// callback finds an empty field. Blank input is cleared without a call.
void RBACInlineTokenInput::commit()
{
    const QString typed = trimBlanks(text());
    clear();
    if (!typed.isEmpty() && m_onCommit)
        m_onCommit(typed);
}

// The outline's colour depends on hasFocus(), so both focus events have it applied again.
void RBACInlineTokenInput::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    paintOutline();
}

void RBACInlineTokenInput::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    paintOutline();
}

// Half a point, orange while the field has focus: a style sheet border can't be that thin.
void RBACInlineTokenInput::paintOutline()
{
    // The alphas come to 102 with focus (0.4 of 255) and 15 without.
    HairlineOutline::apply(this, hasFocus() ? QColor(0xF9, 0x73, 0x16, qRound(0.4 * 255))
                                            : QColor(255, 255, 255, qRound(0.06 * 255)),
                           4);
}

// Counts from 1 and is for display only. A rule is known by its id, so a card may be renumbered at
// will.
void RBACRuleEditor::setIndex(int index)
{
    m_title->setText(u"Rule "_s + QString::number(index));
}

// Shows the sheet's findings without touching the rule. nullopt clears both lines.
void RBACRuleEditor::setValidation(const std::optional<kube::RoleCreationValidation::RuleResult> &validation)
{
    showMessage(m_resourcesMessage, validation ? validation->resourcesError : std::nullopt);
    showMessage(m_verbsMessage, validation ? validation->verbsError : std::nullopt);
}

// The one path by which the card's controls change its rule. The card is redrawn before the signal
// goes out, so a listener finds the card and the rule it receives in step.
void RBACRuleEditor::edit(const std::function<void(Rule &)> &change)
{
    change(m_rule);
    refresh();
    emit ruleChanged(m_rule);
}

// Serves both the API group chips and the resource chips, and the flag picks the display names and
// the list to remove from. It runs on any edit, even one that leaves this list alone.
void RBACRuleEditor::rebuildChips(QWidget *area, FlowLayout *flow, const QStringList &entries, bool resources)
{
    // Later: the chip whose remove button was pressed may be among them.
    while (QLayoutItem *item = flow->takeAt(0)) {
        // Hidden at once because deletion waits for the event loop; otherwise old and new chips
        // would overlap for a moment.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const QString &entry : entries) {
        const QString shown = resources ? edits::resourceDisplayName(entry) : edits::apiGroupDisplayName(entry);
        // The chip shows the display name but removes by the raw entry, which is captured by value
        // because removeAll() changes the list it came from. Repeats of the entry go together.
        QFrame *chip = rbacChip(shown, u"RBACChipRemove:"_s + shown, [this, entry, resources] {
            edit([&](Rule &r) { (resources ? r.resources : r.apiGroups).removeAll(entry); });
        });
        chip->setParent(area);
        flow->addWidget(chip);
        // Setting a parent hides a widget, so a chip has to be shown explicitly when its area is
        // already on screen.
        chip->show();
    }
    area->setVisible(!entries.isEmpty());
    fitFlow(area, flow);
}

// Fixes the area's height to the rows its children need at the present width. An area with nothing
// in its flow gets a height of 0.
void RBACRuleEditor::fitFlow(QWidget *area, FlowLayout *flow)
{
    for (QWidget *child : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->ensurePolished();
    // An area without a width yet is measured as if 440 wide. A width of 90 is raised to 120, and
    // one of 500 is used as it is.
    const int width = std::max(120, area->width() > 0 ? area->width() : 440);
    area->setFixedHeight(flow->count() == 0 ? 0 : flow->heightForWidth(width));
}

void RBACRuleEditor::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The rows of chips and verbs follow the card's width.
    const int before = m_groupChips->height() + m_resourceChips->height() + m_verbArea->height();
    fitFlow(m_groupChips, m_groupFlow);
    fitFlow(m_resourceChips, m_resourceFlow);
    fitFlow(m_verbArea, m_verbFlow);
    if (m_groupChips->height() + m_resourceChips->height() + m_verbArea->height() != before) {
        layout()->invalidate();
        setMinimumHeight(layout()->minimumSize().height());
    }
}

// Brings all widgets in line with m_rule, which it reads but does not change. It repeats the whole
// job whatever was edited, so a new control needs just one place to be updated.
void RBACRuleEditor::refresh()
{
    rebuildChips(m_groupChips, m_groupFlow, m_rule.apiGroups, false);
    rebuildChips(m_resourceChips, m_resourceFlow, m_rule.resources, true);
    const auto &groups = edits::commonAPIGroups();
    // Safe to index because the constructor made one button for each of these groups, in this
    // order.
    for (qsizetype i = 0; i < groups.size(); ++i)
        styleToggle(m_groupButtons[i], m_rule.apiGroups.contains(groups[i].value), 10, u"4px 7px"_s, 4, 0.05, 0.3,
                    500, 500);
    for (QPushButton *button : std::as_const(m_verbButtons))
        styleToggle(button, m_rule.verbs.contains(button->text()), 10, u"4px 8px"_s, 4, 0.04, 0.35, 600, 400);
    // The weight of a verb's text changes between 600 and 400, and with it the button's width, so
    // the rows are measured again after styling.
    fitFlow(m_verbArea, m_verbFlow);
    styleToggle(m_allResources, m_rule.resources.contains(u"*"_s), 11, u"0"_s, 5, 0.05, 0.3, 600, 600);
    m_picker->setRule(m_rule);
    m_names->setTokens(m_rule.resourceNames);
    m_names->setVisible(m_showResourceNames);
    // Reads "(2)" for two names and is hidden for none, so a folded section still tells that the
    // rule is restricted.
    m_namesCount->setText(u"("_s + QString::number(m_rule.resourceNames.size()) + u')');
    m_namesCount->setVisible(!m_rule.resourceNames.isEmpty());
    m_namesChevron->setPixmap(
        Symbols::icon(m_showResourceNames ? u"chevron.down"_s : u"chevron.right"_s, QColor(u"#6E6E6E"_s)).pixmap(8, 8));
    // The scroll area sizes its form by height for width, which would squeeze the card below
    // what its rows need.
    layout()->invalidate();
    setMinimumHeight(layout()->minimumSize().height());
    relayoutUpwards(this);
}

// Looks the button up by object name, here and in the two methods below. The argument is the shown
// text, not the group's value, and an unknown one gives null.
QPushButton *RBACRuleEditor::groupButton(const QString &display) const
{
    return findChild<QPushButton *>(u"RBACGroup:"_s + display);
}

QPushButton *RBACRuleEditor::verbButton(const QString &verb) const
{
    return findChild<QPushButton *>(u"RBACVerb:"_s + verb);
}

QPushButton *RBACRuleEditor::presetButton(const QString &label) const
{
    return findChild<QPushButton *>(u"RBACPreset:"_s + label);
}

// Worked out from the rule with the same naming function as the chips, not read from the widgets,
// so old chips awaiting deletion don't appear. resourceChips() does likewise.
QStringList RBACRuleEditor::groupChips() const
{
    QStringList shown;
    for (const QString &group : m_rule.apiGroups)
        shown.append(edits::apiGroupDisplayName(group));
    return shown;
}

QStringList RBACRuleEditor::resourceChips() const
{
    QStringList shown;
    for (const QString &resource : m_rule.resources)
        shown.append(edits::resourceDisplayName(resource));
    return shown;
}

// ---- The sheet ----

RoleCreationSheet::RoleCreationSheet(K8sResource resource, QUuid clusterId, RBACSheetServices services,
                                     QWidget *parent)
    : RBACSheetFrame(resource == K8sResource::clusterRoles ? u"shield.lefthalf.filled"_s : u"shield"_s,
                     resource == K8sResource::clusterRoles ? u"Create ClusterRole"_s : u"Create Role"_s, 560, parent)
    , m_resource(resource)
    , m_clusterId(clusterId)
    , m_services(std::move(services))
    , m_clusterScoped(resource == K8sResource::clusterRoles)
{
    // The controls are made first, then connected, and the form is validated last. Any resource
    // other than clusterRoles is treated as a namespaced Role.
    m_name = new QLineEdit;
    m_name->setObjectName(u"RBACRoleName"_s);
    m_name->setPlaceholderText(m_clusterScoped ? u"e.g. pod-reader-global"_s : u"e.g. pod-reader"_s);
    m_name->setFrame(false);
    m_nameMessage = addSection(u"NAME"_s, m_name);
    // textEdited reports typing only. Text set from code would not reach m_form, so such a change
    // would have to write the model too.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form.name = text;
        revalidate();
    });

    // A ClusterRole has no namespace, so no picker or message is made. Code further down tests
    // both pointers before using them.
    if (!m_clusterScoped) {
        m_namespace = new K8sNamespacePicker;
        m_namespaceMessage = addSection(u"NAMESPACE"_s, m_namespace);
        // Unlike the name field's signal, this one also fires when code changes the selection, so
        // m_form follows choices made by refreshChoices() and showEvent().
        connect(m_namespace, &QComboBox::currentTextChanged, this, [this](const QString &name) {
            m_form.namespaceName = name;
            revalidate();
        });
    }

    auto *rules = new QWidget;
    auto *rulesColumn = new QVBoxLayout(rules);
    rulesColumn->setContentsMargins(0, 0, 0, 0);
    rulesColumn->setSpacing(10);
    auto *caption = new QWidget;
    auto *captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->setSpacing(6);
    captionRow->addWidget(capsText(u"  RULES  "_s, 9, u"#6E6E6E"_s));
    m_rulesMessage = sheetParts::text(QString(), 10, u"#F87171"_s);
    m_rulesMessage->setObjectName(u"RBACRulesMessage"_s);
    captionRow->addWidget(m_rulesMessage);
    rulesColumn->addWidget(hairlineCaption(caption));
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    rulesColumn->addLayout(m_cards);
    m_addRule = new QPushButton;
    m_addRule->setObjectName(u"RBACAddRule"_s);
    m_addRule->setCursor(Qt::PointingHandCursor);
    // The button's icon and text sit in a layout inside it, which a QPushButton ignores when it
    // works out its size, so the height is given here.
    m_addRule->setFixedHeight(36);
    m_addRule->setStyleSheet(u"QPushButton { background: rgba(249,115,22,0.07); border: none;"
                             " border-radius: 7px; }"_s);
    HairlineOutline::apply(m_addRule, QColor(249, 115, 22, int(0.2 * 255)), 7);
    auto *addRow = new QHBoxLayout(m_addRule);
    addRow->setSpacing(6);
    addRow->addStretch();
    addRow->addWidget(sheetParts::symbol(u"plus.circle"_s, u"#F97316"_s, 11));
    addRow->addWidget(sheetParts::text(u"Add Rule"_s, 11, u"#F97316"_s, QFont::Medium));
    addRow->addStretch();
    connect(m_addRule, &QPushButton::clicked, this, [this] {
        // The same entry goes to the model and the card, so both hold the same id. The card has to
        // exist before revalidate(), which looks one up for each rule in the form.
        const kube::RoleCreationFormModel::PolicyRuleEntry rule;
        m_form.rules.append(rule);
        addCard(rule);
        revalidate();
    });
    rulesColumn->addWidget(m_addRule);
    addBlock(rules);
    // Gives cards to the rules the form model starts with; later ones come from the button above.
    for (const auto &rule : std::as_const(m_form.rules))
        addCard(rule);

    connect(this, &RBACSheetFrame::previewRequested, this, [this] { runRBACPreview(this, m_services, manifest()); });
    connect(this, &RBACSheetFrame::createRequested, this, [this] {
        runRBACApply(this, m_services, manifest(),
                     (m_clusterScoped ? u"Create ClusterRole "_s : u"Create Role "_s) + m_form.name.trimmed(),
                     m_clusterScoped ? u"ClusterRole"_s : u"Role"_s);
    });
    // Follows namespace rows that arrive while the sheet is open. Changes in other clusters or
    // kinds are passed over, and a sheet without a picker doesn't listen at all.
    if (m_services.store && m_namespace)
        connect(m_services.store, &KubernetesStore::kindRowsChanged, this, [this](const QUuid &id, K8sResource kind) {
            if (id == m_clusterId && kind == K8sResource::namespaces)
                refreshChoices();
        });
    // Choices are filled first so that the first validation sees the namespace they may have
    // selected.
    refreshChoices();
    revalidate();
    setFormMaximumHeight(640);
    resize(560, 740);
}

// Gives an empty string when the builder returns nothing. The sheet asks for it from the frame's
// two signals, which are sent only while the form is valid.
QString RoleCreationSheet::manifest() const
{
    return (m_clusterScoped ? kube::RBACManifestBuilder::clusterRoleYAML(m_form.name, m_form.rules) : kube::RBACManifestBuilder::roleYAML(m_form)).value_or(QString());
}

// In the order of the form's rules, since the hash that holds the cards keeps no order.
QList<RBACRuleEditor *> RoleCreationSheet::cards() const
{
    QList<RBACRuleEditor *> cards;
    for (const auto &rule : m_form.rules)
        cards.append(m_cardById.value(rule.id));
    return cards;
}

// The rule must already be in m_form with this id; the card gets its own copy and reports changes
// back.
void RoleCreationSheet::addCard(const kube::RoleCreationFormModel::PolicyRuleEntry &rule)
{
    auto *card = new RBACRuleEditor(rule);
    m_cardById.insert(rule.id, card);
    m_cards->addWidget(card);
    connect(card, &RBACRuleEditor::ruleChanged, this, [this](const RBACRuleEditor::Rule &changed) {
        // Matched by id because positions shift when a rule is deleted. A change for an id no
        // longer in the form alters nothing.
        for (auto &rule : m_form.rules)
            if (rule.id == changed.id)
                rule = changed;
        revalidate();
    });
    connect(card, &RBACRuleEditor::deleteRequested, this, &RoleCreationSheet::removeRule);
}

// The id may refer to a member of the card being removed, and the card is still emitting its
// signal. Deferred deletion keeps both alive until this returns.
void RoleCreationSheet::removeRule(const QUuid &id)
{
    m_form.rules.removeIf([&](const auto &rule) { return rule.id == id; });
    if (RBACRuleEditor *card = m_cardById.take(id))
        card->deleteLater();
    // Renumbers what is left: with the second of three rules gone, the card titled "Rule 3"
    // becomes "Rule 2".
    revalidate();
    relayoutUpwards(m_addRule);
}

// Checks the namespace once more on showing, as the store may have changed since construction. The
// explicit revalidate() is needed because the picker emits nothing if its text is already the
// same.
void RoleCreationSheet::showEvent(QShowEvent *event)
{
    RBACSheetFrame::showEvent(event);
    if (m_services.store
        && rbacChoices::ensureNamespaceOption(m_services.store->state(m_clusterId), m_form.namespaceName)) {
        if (m_namespace)
            m_namespace->setCurrentText(m_form.namespaceName);
        revalidate();
    }
}

// Refills the picker with the form's namespace passed along as the current choice. It does nothing
// for a ClusterRole.
void RoleCreationSheet::refreshChoices()
{
    if (!m_namespace)
        return;
    const KubernetesClusterRuntimeState &state = rbacChoices::clusterState(m_services.store, m_clusterId);
    rbacChoices::fillNamespaceChoices(m_namespace, state, m_form.namespaceName);
}

// Checks the whole form after any change and spreads the result: name, namespace, rules as a
// whole, single cards, and last the footer. All changes to m_form should end here, or the buttons
// would reflect an older state.
void RoleCreationSheet::revalidate()
{
    const auto result = kube::RoleCreationValidation::validate(m_form, m_clusterScoped);
    setMessage(m_nameMessage, result.nameError);
    if (m_namespaceMessage)
        setMessage(m_namespaceMessage, result.namespaceError);
    m_rulesMessage->setText(result.rulesError ? u"\u2014 "_s + *result.rulesError : QString());
    m_rulesMessage->setVisible(result.rulesError.has_value());
    // The style is set on every run, so the red outline goes away as soon as the name is accepted.
    m_name->setStyleSheet(textFieldStyle(result.nameError.has_value()));
    int index = 0;
    for (const auto &rule : std::as_const(m_form.rules)) {
        // The card is used without a null test, so a rule and its card have to be added and
        // removed together.
        RBACRuleEditor *card = m_cardById.value(rule.id);
        card->setIndex(++index);
        // A rule without a result of its own gets nullopt, which clears messages left from an
        // earlier run.
        card->setValidation(result.ruleResults.contains(rule.id)
                                ? std::optional(result.ruleResults.value(rule.id))
                                : std::nullopt);
    }
    setFormValid(result.isValid());
}

} // namespace obre

#include "moc_RoleCreationSheet.cpp"
