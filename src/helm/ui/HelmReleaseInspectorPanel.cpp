/*
 * Shows one Helm release as a fixed header over a scrolling column of sections, drawn from a
 * HelmReleaseInspectorModel. When the model signals a change, rebuild() throws away the header and
 * sections and makes them again from the model's present state; the VALUES section is refilled in
 * place so that its editor and the text being typed survive. Clicks go back to the model, and
 * copying or upgrading first waits for the editor to hand over its latest text. Changes in the
 * KubernetesStore redraw just the managed resources.
 */
#include "helm/ui/HelmReleaseInspectorPanel.h"

#include "files/editor/ui/EditorHostView.h"
#include "helm/releases/HelmManagedResources.h"
#include "helm/releases/HelmReleaseInspectorModel.h"
#include "helm/ui/HelmPanelParts.h"
#include "kubernetes/store/KubernetesStore.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

using namespace helmParts::palette;


using helmParts::text;

// The symbol is drawn at 1.2 times `size`, rounded: 9.5 gives 11.4 and so an icon of 11, centred
// in a square button of `side`. A clear fill leaves just the symbol.
QToolButton *iconButton(const QString &symbol, const QColor &tint, int side, double size, const QColor &fill,
                        const QString &tooltip)
{
    auto *button = new QToolButton;
    button->setIcon(Symbols::icon(symbol, tint));
    button->setIconSize(QSize(qRound(size * 1.2), qRound(size * 1.2)));
    button->setFixedSize(side, side);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tooltip);
    button->setStyleSheet(u"QToolButton { background: %1; border: none; border-radius: 4px; }"_s.arg(
        helmParts::rgba(fill)));
    return button;
}

QColor whiteAt(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(opacity);
    return c;
}

// The fill is the text's colour at 0.07, tied to the row's name so that the dot and the label do
// not take it on.
QWidget *banner(const QString &message, const QColor &color)
{
    auto *row = new QWidget;
    row->setObjectName(u"HelmBanner"_s);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(u"#HelmBanner { background: %1; }"_s.arg(helmParts::rgba(color, 0.07)));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(6);
    auto *dot = new QLabel;
    dot->setFixedSize(5, 5);
    dot->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(helmParts::rgba(color)));
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    auto *label = text(message, 10, color);
    label->setWordWrap(true);
    label->setMaximumHeight(qRound(QFontMetricsF(label->font()).lineSpacing() * 2 + 2));
    layout->addWidget(label, 1);
    return row;
}

QWidget *column(QWidget *bar, QWidget *content)
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    if (content)
        layout->addWidget(content);
    return section;
}

} // namespace

// scrollColumn() fills m_column by reference while m_scroll is being initialised, so nothing may
// reset m_column after that. The model and the store are held by reference and have to outlive the
// panel.
HelmReleaseInspectorPanel::HelmReleaseInspectorPanel(HelmReleaseInspectorModel &model, KubernetesStore &store,
                                                     std::function<EditorHostView *()> makeEditor, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_store(store)
    , m_makeEditor(std::move(makeEditor))
    , m_outer(new QVBoxLayout(this))
    , m_scroll(helmParts::scrollColumn(panelBg, m_column))
{
    setObjectName(u"HelmReleaseInspector"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#HelmReleaseInspector { background: #191A1B; }"_s);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_outer->addWidget(m_scroll, 1);

    // Whatever part of the model changed, the panel is rebuilt from it, so a section needs no
    // signal of its own.
    connect(&m_model, &HelmReleaseInspectorModel::changed, this, &HelmReleaseInspectorPanel::rebuild);
    connect(&m_model, &HelmReleaseInspectorModel::closeRequested, this, &HelmReleaseInspectorPanel::closeRequested);
    // Only the lists the managed resources come from redraw that section, and only it.
    connect(&m_store, &KubernetesStore::kindRowsChanged, this, [this](const QUuid &clusterId, K8sResource kind) {
        using R = K8sResource;
        // Has to hold the kinds managedResources() reads; a kind left out would show its changes
        // only at the next rebuild.
        static const QSet<R> scanned{R::deployments, R::statefulSets, R::daemonSets,      R::services,
                                     R::ingresses,   R::configMaps,   R::serviceAccounts, R::pvcs};
        // Rows of another cluster or kind do not concern this release, and without a section on
        // show there is nothing to replace.
        if (clusterId != m_model.cluster().id || !scanned.contains(kind) || !m_resources)
            return;
        QWidget *fresh = resourcesSection();
        // Swapped at its place in the column, so the sections around it, the editor among them,
        // are not touched.
        m_column->replaceWidget(m_resources, fresh);
        m_resources->deleteLater();
        m_resources = fresh;
    });
    rebuild();
}

// Can run from a click on one of the widgets it removes, when the model signals a change at once.
// That is why they go through deleteLater(): deleting the sender inside its own signal would leave
// Qt working on a dead object.
void HelmReleaseInspectorPanel::rebuild()
{
    // Read before the column is emptied, since the bar is set back to it once the sections are in
    // again.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (m_header) {
        m_outer->removeWidget(m_header);
        m_header->deleteLater();
    }
    m_header = header();
    m_outer->insertWidget(0, m_header);

    // Every section is made again but VALUES, whose editor page lives as long as the panel.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // takeAt() gives the item to the caller but leaves its widget alone; the spacing and
        // stretch at the end have no widget.
        QWidget *widget = item->widget();
        if (widget && widget != m_valuesSection)
            widget->deleteLater();
        delete item;
    }
    // Made on the first run and put back into the column on later ones; the editor box, once made,
    // stays its child throughout.
    if (!m_valuesSection) {
        m_valuesSection = new QWidget;
        m_valuesLayout = new QVBoxLayout(m_valuesSection);
        m_valuesLayout->setContentsMargins(0, 0, 0, 0);
        m_valuesLayout->setSpacing(0);
    }
    fillValuesSection();
    m_column->addWidget(overview());
    m_column->addWidget(m_valuesSection);
    m_column->addWidget(notesSection());
    m_resources = resourcesSection();
    m_column->addWidget(m_resources);
    m_column->addWidget(historySection());
    m_column->addSpacing(24);
    m_column->addStretch(1);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *HelmReleaseInspectorPanel::header()
{
    const kube::HelmRelease &release = m_model.release();
    auto *box = new helmParts::RuledBox(panelBg, ruleColor);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *row1 = new QWidget;
    row1->setFixedHeight(36);
    auto *r1 = new QHBoxLayout(row1);
    r1->setContentsMargins(12, 0, 12, 0);
    r1->setSpacing(8);
    r1->addWidget(helmParts::symbol(u"shippingbox.fill"_s, 11, accent));
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(text(release.name, 12, primary, QFont::DemiBold));
    names->addWidget(text(HelmReleaseInspectorModel::chartLine(release), 10, muted));
    r1->addLayout(names);
    r1->setAlignment(names, Qt::AlignVCenter);
    r1->addStretch(1);
    const QColor buttonFill = [] {
        QColor c = ruleColor;
        c.setAlphaF(0.35);
        return c;
    }();
    // While a refresh runs the spinner takes the button's place, so a second one cannot be started
    // from here.
    if (m_model.isRefreshing()) {
        r1->addWidget(helmParts::spinner(16));
    } else {
        auto *refresh = iconButton(u"arrow.clockwise"_s, secondary, 22, 9.5, buttonFill, u"Refresh"_s);
        refresh->setObjectName(u"HelmReleaseRefresh"_s);
        connect(refresh, &QToolButton::clicked, &m_model, &HelmReleaseInspectorModel::refreshRelease);
        r1->addWidget(refresh);
    }
    auto *uninstall = iconButton(u"trash"_s, red, 22, 9.5, buttonFill, u"Uninstall"_s);
    uninstall->setObjectName(u"HelmReleaseUninstall"_s);
    // Disabled while an uninstall runs; the state is read at build time, so it is the next rebuild
    // that enables the button again.
    uninstall->setEnabled(!m_model.isUninstalling());
    connect(uninstall, &QToolButton::clicked, &m_model, &HelmReleaseInspectorModel::uninstallRelease);
    r1->addWidget(uninstall);
    QColor closeFill = ruleColor;
    closeFill.setAlphaF(0.4);
    auto *close = iconButton(u"xmark"_s, secondary, 20, 9, closeFill, QString());
    close->setObjectName(u"HelmReleaseClose"_s);
    // Only asks: whoever listens to closeRequested closes the panel, and the model's own request
    // is passed on as the same signal.
    connect(close, &QToolButton::clicked, this, &HelmReleaseInspectorPanel::closeRequested);
    r1->addWidget(close);
    layout->addWidget(row1);

    auto *row2 = new QWidget;
    auto *r2 = new QHBoxLayout(row2);
    r2->setContentsMargins(12, 0, 12, 8);
    r2->setSpacing(5);
    auto addBadge = [&](const QString &value, const QColor &color) {
        r2->addWidget(helmParts::badge(value, color, 9, QFont::Medium, 0.1, true));
    };
    // The status gives its colour to both the text and, at a tenth of its strength, the capsule
    // behind it. Namespace and app version have no badge when empty, so the row can be as short as
    // status and revision.
    addBadge(release.status, QColor::fromRgba(HelmReleaseInspectorModel::statusColor(release.status)));
    addBadge(u"rev "_s + QString::number(release.revision), secondary);
    if (!release.namespaceName.isEmpty())
        addBadge(release.namespaceName, blue);
    if (!release.appVersion.isEmpty())
        addBadge(u"app "_s + release.appVersion, muted);
    r2->addStretch(1);
    r2->addWidget(text(HelmReleaseInspectorModel::updatedText(release), 9, muted));
    layout->addWidget(row2);

    // A failed uninstall says why (the panel stays open).
    if (const auto &error = m_model.uninstallError()) {
        auto *row = banner(error.value(), red);
        auto *dismiss = iconButton(u"xmark"_s, red, 16, 8, whiteAt(0), u"Dismiss"_s);
        connect(dismiss, &QToolButton::clicked, &m_model, &HelmReleaseInspectorModel::dismissUninstallError);
        // banner() gives its row a QHBoxLayout, which this cast depends on; the name and sheet are
        // then replaced together, since the sheet's rule matches by name.
        static_cast<QHBoxLayout *>(row->layout())->addWidget(dismiss, 0, Qt::AlignVCenter);
        row->setObjectName(u"HelmUninstallError"_s);
        row->setStyleSheet(u"#HelmUninstallError { background: %1; }"_s.arg(helmParts::rgba(red, 0.07)));
        layout->addWidget(row);
    }
    return box;
}

QWidget *HelmReleaseInspectorPanel::overview()
{
    const kube::HelmRelease &release = m_model.release();
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(0);
    // Versions may be empty and then show a dash, so the grid keeps its eight cells.
    const auto orDash = [](const QString &value) { return value.isEmpty() ? u"—"_s : value; };
    const std::pair<QString, QString> cells[] = {
        {u"Release"_s, release.name},
        {u"Namespace"_s, release.namespaceName},
        {u"Status"_s, release.status},
        {u"Revision"_s, u"rev "_s + QString::number(release.revision)},
        {u"Chart"_s, release.chart},
        {u"Chart Ver"_s, orDash(release.chartVersion)},
        {u"App Ver"_s, orDash(release.appVersion)},
        {u"Updated"_s, HelmReleaseInspectorModel::updatedText(release)},
    };
    int index = 0;
    for (const auto &[label, value] : cells) {
        auto *cell = new QWidget;
        cell->setObjectName(u"HelmFact"_s);
        cell->setAttribute(Qt::WA_StyledBackground);
        cell->setStyleSheet(u"#HelmFact { background: rgba(255,255,255,0.04); border-radius: 5px; }"_s);
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(8, 6, 8, 6);
        v->setSpacing(2);
        v->addWidget(text(label, 9, muted, QFont::Medium, 0.4));
        // One line; a value wider than its cell gives way in its middle.
        auto *valueLabel = new ElidedLabel;
        valueLabel->setObjectName(u"HelmFactValue"_s);
        valueLabel->setTextFormat(Qt::PlainText);
        valueLabel->setFont(helmParts::font(11, QFont::Medium));
        valueLabel->setStyleSheet(u"color: %1; background: transparent;"_s.arg(helmParts::rgba(primary)));
        valueLabel->setElideMode(Qt::ElideMiddle);
        valueLabel->setFullText(value);
        // A small minimum lets the column shrink below the value's full width, which is what
        // brings the shortening about.
        valueLabel->setMinimumWidth(10);
        v->addWidget(valueLabel);
        // Fills two columns from left to right: Chart Ver has index 5 and lands in row 2, column
        // 1, counted from zero. An entry added to the list moves those after it.
        layout->addWidget(cell, index / 2, index % 2);
        ++index;
    }
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    return column(helmParts::sectionBar(u"OVERVIEW"_s), grid);
}

// Made when values are first loaded and then kept for the panel's life, hidden or shown by
// fillValuesSection(). An empty m_makeEditor falls back to OBRECodeEditor.
QWidget *HelmReleaseInspectorPanel::editorBox()
{
    if (m_editorBox)
        return m_editorBox;
    m_editorBox = new QWidget;
    m_editorBox->setFixedHeight(300);
    auto *stack = new QStackedLayout(m_editorBox);
    // Both layers count as shown in this mode, the current one on top, so the editor is present
    // under the cover while its page loads.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_editor = m_makeEditor ? m_makeEditor() : new OBRECodeEditor;
    // Noted as already in the editor, so that the comparison in fillValuesSection() right after
    // does not send the same text twice.
    m_editorText = m_model.editedValues();
    m_editor->setDocument({m_editorText, EditorLanguage::yaml, true, std::nullopt});
    // Transparent until the page is ready; a spinner covers the area meanwhile.
    auto *fade = new QGraphicsOpacityEffect(m_editor);
    // The effect belongs to the editor once set, so the pointer taken by the ready handler below
    // holds as long as the editor.
    fade->setOpacity(m_editorReady ? 1.0 : 0.0);
    m_editor->setGraphicsEffect(fade);
    m_editorCover = new QWidget;
    m_editorCover->setObjectName(u"HelmEditorCover"_s);
    m_editorCover->setAttribute(Qt::WA_StyledBackground);
    m_editorCover->setStyleSheet(u"#HelmEditorCover { background: #191A1B; }"_s);
    auto *coverLayout = new QVBoxLayout(m_editorCover);
    coverLayout->addWidget(helmParts::spinner(12), 0, Qt::AlignCenter);
    stack->addWidget(m_editorCover);
    stack->addWidget(m_editor);
    stack->setCurrentWidget(m_editorCover);
    connect(m_editor, &EditorHostView::contentChanged, this, [this](const QString &text) {
        // m_editorText goes first: if the model answers with a change signal at once, the rebuild
        // finds both texts equal and does not load the document over what is being typed.
        m_editorText = text;
        m_model.setEditedValues(text);
    });
    connect(m_editor, &EditorHostView::ready, this, [this, fade] {
        m_editorReady = true;
        fade->setOpacity(1.0);
        m_editorCover->hide();
    });
    return m_editorBox;
}

// Empties and refills the section without touching the editor box, which is only lifted out of the
// layout and put back last. From top to bottom come the bar with its buttons, a state row or
// banner, and the editor.
void HelmReleaseInspectorPanel::fillValuesSection()
{
    while (QLayoutItem *item = m_valuesLayout->takeAt(0)) {
        QWidget *widget = item->widget();
        if (widget && widget != m_editorBox)
            widget->deleteLater();
        delete item;
    }
    auto *trailing = new QWidget;
    auto *t = new QHBoxLayout(trailing);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(4);
    const QColor fill = whiteAt(0.04);
    auto *copy = iconButton(u"doc.on.doc"_s, secondary, 20, 9.5, fill, u"Copy"_s);
    copy->setObjectName(u"HelmValuesCopy"_s);
    // What was typed just before the click is part of the copy: the editor hands it over first.
    connect(copy, &QToolButton::clicked, this, [this] {
        // The editor may answer later, when the panel can be gone; the weak pointer turns that
        // case into a no-op. Otherwise the text is read from the model at that point, which is
        // where the contentChanged handler puts it.
        const auto put = [self = QPointer<HelmReleaseInspectorPanel>(this)] {
            if (!self)
                return;
            QClipboard *clipboard = QApplication::clipboard();
            clipboard->clear();
            clipboard->setText(self->m_model.editedValues());
        };
        // With no editor made yet the model's text is the latest there is.
        if (m_editor)
            m_editor->catchUpWithPage(put);
        else
            put();
    });
    auto *reset = iconButton(u"arrow.counterclockwise"_s, secondary, 20, 9.5, fill, u"Reset"_s);
    reset->setObjectName(u"HelmValuesReset"_s);
    // Goes to the model alone; the editor follows when the model signals a change and the
    // comparison at the end of fillValuesSection() finds the texts differ.
    connect(reset, &QToolButton::clicked, &m_model, &HelmReleaseInspectorModel::resetValues);
    t->addWidget(copy);
    t->addWidget(reset);
    // The button is gone while an upgrade runs, so it cannot be sent twice from here.
    if (m_model.isSavingUpgrade()) {
        auto *saving = new QWidget;
        auto *s = new QHBoxLayout(saving);
        s->setContentsMargins(6, 3, 6, 3);
        s->setSpacing(4);
        s->addWidget(helmParts::spinner(12));
        s->addWidget(text(u"Upgrading…"_s, 9, muted));
        t->addWidget(saving);
    } else {
        auto *upgrade = new QToolButton;
        upgrade->setObjectName(u"HelmValuesUpgrade"_s);
        upgrade->setText(u"Upgrade"_s);
        upgrade->setFont(helmParts::font(9, QFont::DemiBold));
        upgrade->setCursor(Qt::PointingHandCursor);
        upgrade->setStyleSheet(
            u"QToolButton { color: white; background: #3B82F6; border: none; border-radius: 4px; padding: 3px 8px; }"_s);
        // Values typed just before the click go with the upgrade: the editor hands them over first.
        connect(upgrade, &QToolButton::clicked, this, [this] {
            if (!m_editor) {
                m_model.saveUpgrade();
                return;
            }
            // Saving waits for the editor's answer, and by then the panel may be destroyed, in
            // which case nothing is saved.
            m_editor->catchUpWithPage([self = QPointer<HelmReleaseInspectorPanel>(this)] {
                if (self)
                    self->m_model.saveUpgrade();
            });
        });
        t->addWidget(upgrade);
    }

    const ValuesState &state = m_model.valuesState();
    // Null once the values are loaded, which leaves the slot under the bar free for the outcome of
    // an upgrade. state.text is passed as the failure message and is shown as such in the failed
    // phase only.
    QWidget *content = helmParts::inlineState(state.phase, u"Loading values…"_s, u"No user-supplied values."_s,
                                              u"slider.horizontal.3"_s, state.text);
    if (state.phase == HelmTextState::Phase::loaded) {
        // An error wins over the success note. In the other phases the state row fills the slot
        // and neither is shown.
        if (const auto &error = m_model.upgradeError())
            content = banner(*error, red);
        else if (m_model.upgradeDone())
            content = banner(u"Upgrade applied successfully."_s, green);
    }
    m_valuesLayout->addWidget(helmParts::sectionBar(u"VALUES"_s, trailing));
    if (content)
        m_valuesLayout->addWidget(content);
    if (state.phase == HelmTextState::Phase::loaded) {
        editorBox();
        // Only a text the editor does not hold already (a load or a reset) is sent to it.
        if (m_editorText != m_model.editedValues()) {
            m_editorText = m_model.editedValues();
            m_editor->setDocument({m_editorText, EditorLanguage::yaml, true, std::nullopt});
        }
        m_valuesLayout->addWidget(m_editorBox);
        m_editorBox->show();
    } else if (m_editorBox) {
        // Stays in the layout though hidden, so the editor's page outlives a reload and needs no
        // second start.
        m_valuesLayout->addWidget(m_editorBox);
        m_editorBox->hide();
    }
}

QWidget *HelmReleaseInspectorPanel::notesSection()
{
    const NotesState &state = m_model.notesState();
    QWidget *content = helmParts::inlineState(state.phase, u"Loading notes…"_s, u"No NOTES.txt for this release."_s,
                                              u"doc.text"_s, state.text);
    if (!content) {
        auto *label = text(QString(), 11, primary);
        label->setObjectName(u"HelmNotesText"_s);
        // Rich text only for the 3 points between lines: the notes are escaped and keep their
        // line breaks and runs of blanks.
        label->setTextFormat(Qt::RichText);
        // Escaping matters here because notes can hold angle brackets, which rich text would take
        // for tags and swallow.
        label->setText(u"<div style=\"white-space: pre-wrap; line-height: 3px; -qt-line-height-type: line-distance;\">"_s
                       + state.text.toHtmlEscaped() + u"</div>"_s);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setContentsMargins(14, 12, 14, 12);
        content = label;
    }
    return column(helmParts::sectionBar(u"NOTES"_s), content);
}

// Reads the store afresh and returns a new section without storing it; both callers, rebuild() and
// the store handler, have to put it in m_resources themselves.
QWidget *HelmReleaseInspectorPanel::resourcesSection()
{
    const QList<HelmManagedResource> resources =
        helmManaged::managedResources(m_model.release(), m_store.state(m_model.cluster().id));
    auto *count = helmParts::text(QString::number(resources.size()), 9, muted);
    count->setStyleSheet(u"color: #6E6E6E; background: rgba(255,255,255,0.07); border-radius: 6px; padding: 1px 5px;"_s);
    QWidget *bar = helmParts::sectionBar(u"MANAGED RESOURCES"_s, count);
    if (resources.isEmpty())
        return column(bar, helmParts::inlineEmpty(u"No labeled resources found for this release."_s, u"cube.box"_s));

    auto *list = new QWidget;
    auto *v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (const HelmManagedGroup &group : helmManaged::groups(resources)) {
        auto *head = new QWidget;
        auto *h = new QHBoxLayout(head);
        h->setContentsMargins(14, 8, 14, 3);
        h->setSpacing(6);
        QLabel *kindSymbol = helmParts::symbol(helmManaged::kindIcon(group.kind), 9, muted);
        kindSymbol->setFixedWidth(12);
        kindSymbol->setAlignment(Qt::AlignCenter);
        h->addWidget(kindSymbol);
        h->addWidget(text(group.kind.toUpper(), 9, muted, QFont::Bold, 0.5));
        h->addStretch(1);
        h->addWidget(text(QString::number(group.resources.size()), 9, muted));
        v->addWidget(head);
        for (const HelmManagedResource &resource : group.resources) {
            // An invalid fill leaves the row clear, so just the hairline below it is drawn.
            auto *row = new helmParts::RuledBox(QColor(), whiteAt(0.18));
            row->setMinimumHeight(26);
            auto *r = new QHBoxLayout(row);
            r->setContentsMargins(14, 0, 12, 0);
            r->setSpacing(0);
            // One colour for the dot and the readiness text, so the two cannot disagree.
            const QColor health = resource.isHealthy ? green : red;
            auto *dot = new QLabel;
            dot->setFixedSize(5, 5);
            dot->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(helmParts::rgba(health)));
            r->addWidget(dot, 0, Qt::AlignVCenter);
            r->addSpacing(7);
            // One line; a long name gives way in its middle, the readiness and namespace keep their place.
            auto *name = new ElidedLabel;
            name->setTextFormat(Qt::PlainText);
            name->setFont(helmParts::font(11, QFont::Medium));
            name->setStyleSheet(u"color: %1; background: transparent;"_s.arg(helmParts::rgba(primary)));
            name->setElideMode(Qt::ElideMiddle);
            name->setFullText(resource.name);
            name->setMinimumWidth(10);
            // The name alone stretches and so takes up the space; readiness and namespace are left
            // out when empty.
            r->addWidget(name, 1);
            if (!resource.readiness.isEmpty())
                r->addWidget(text(resource.readiness, 9.5, health));
            if (!resource.namespaceName.isEmpty()) {
                r->addSpacing(8);
                r->addWidget(text(resource.namespaceName, 9, muted));
            }
            v->addWidget(row);
        }
    }
    return column(bar, list);
}

// Lays out the revisions as a table from plain rows: 36 for the number, 72 for the status, what is
// left for the chart, 80 for the time and 70 for the action. The widths are written in both the
// heading and the rows, so a change to one has to be made in the other.
QWidget *HelmReleaseInspectorPanel::historySection()
{
    const HistoryState &state = m_model.historyState();
    QWidget *content = helmParts::inlineState(state.phase, u"Loading history…"_s, u"No history available."_s,
                                              u"clock.arrow.circlepath"_s, state.message);
    if (!content) {
        content = new QWidget;
        auto *v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto *head = new helmParts::RuledBox(QColor(), whiteAt(0.18));
        head->setFixedHeight(24);
        auto *h = new QHBoxLayout(head);
        h->setContentsMargins(14, 0, 0, 0);
        h->setSpacing(0);
        const auto heading = [](const QString &title, int width) {
            auto *label = text(title, 8.5, muted, QFont::Bold, 0.5);
            // Width 0 means no fixed width, used for the chart heading, which stretches instead.
            if (width > 0)
                label->setFixedWidth(width);
            return label;
        };
        h->addWidget(heading(u"REV"_s, 36));
        h->addWidget(heading(u"STATUS"_s, 72));
        h->addWidget(heading(u"CHART"_s, 0), 1);
        h->addWidget(heading(u"UPDATED"_s, 80));
        // Stands for the action column, which has no heading.
        h->addSpacing(70);
        v->addWidget(head);
        for (const HelmRevision &revision : state.revisions) {
            // Marks the revision the release is at. With the release at 5 and revisions 3, 4 and
            // 5, row 5 is tinted, bold and says current, while 3 and 4 offer a rollback.
            const bool current = revision.id == m_model.release().revision;
            auto *row = new helmParts::RuledBox(current ? [] {
                QColor c = blue;
                c.setAlphaF(0.05);
                return c;
            }()
                                                : QColor(),
                                        whiteAt(0.18));
            row->setMinimumHeight(30);
            auto *r = new QHBoxLayout(row);
            r->setContentsMargins(14, 0, 12, 0);
            r->setSpacing(0);
            auto *number = text(QString::number(revision.id), 10.5, current ? blue : secondary,
                                current ? QFont::Bold : QFont::Medium);
            number->setFixedWidth(36);
            r->addWidget(number);
            auto *status = new QWidget;
            status->setFixedWidth(72);
            auto *s = new QHBoxLayout(status);
            s->setContentsMargins(0, 0, 0, 0);
            s->setSpacing(4);
            const QColor statusColor = QColor::fromRgba(HelmReleaseInspectorModel::statusColor(revision.status));
            auto *dot = new QLabel;
            dot->setFixedSize(5, 5);
            dot->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(helmParts::rgba(statusColor)));
            s->addWidget(dot, 0, Qt::AlignVCenter);
            s->addWidget(text(revision.status, 9.5, statusColor), 1);
            r->addWidget(status);
            // One line, shortened at its end when the row is too narrow.
            auto *chart = new ElidedLabel;
            chart->setObjectName(u"HelmRevisionChart"_s);
            chart->setTextFormat(Qt::PlainText);
            chart->setFont(helmParts::font(9.5));
            chart->setStyleSheet(u"color: %1; background: transparent;"_s.arg(helmParts::rgba(secondary)));
            chart->setFullText(revision.chart);
            chart->setMinimumWidth(10);
            r->addWidget(chart, 1);
            auto *updated = text(revision.updated, 9, muted);
            updated->setFixedWidth(80);
            // The full text, since the column is fixed at 80 and a longer one does not fit.
            updated->setToolTip(revision.updated);
            r->addWidget(updated);
            auto *action = new QWidget;
            action->setFixedWidth(70);
            auto *a = new QHBoxLayout(action);
            a->setContentsMargins(0, 0, 0, 0);
            a->addStretch(1);
            if (current) {
                a->addWidget(text(u"current"_s, 9, blue, QFont::Medium));
            } else {
                auto *rollback = new QToolButton;
                rollback->setObjectName(u"HelmRollback"_s);
                rollback->setText(u"Rollback"_s);
                rollback->setFont(helmParts::font(9, QFont::DemiBold));
                rollback->setCursor(Qt::PointingHandCursor);
                rollback->setStyleSheet(u"QToolButton { color: #F59E0B; background: rgba(245,158,11,0.08); border: none;"
                                        " border-radius: 3px; padding: 2px 6px; }"_s);
                // Copied because `revision` refers into the model's list, which can be another one
                // by the time of the click.
                const qint64 id = revision.id;
                connect(rollback, &QToolButton::clicked, &m_model, [this, id] { m_model.rollback(id); });
                a->addWidget(rollback);
            }
            r->addWidget(action);
            v->addWidget(row);
        }
    }
    return column(helmParts::sectionBar(u"REVISION HISTORY"_s), content);
}

} // namespace obre

#include "moc_HelmReleaseInspectorPanel.cpp"
