/*
 * Builds the strip with the filter field, the pod scope chip, the row count and the add button,
 * and keeps it in step with the workspace state. Controls do not change each other: typing,
 * clearing and dropping the scope write to the state, whose signals run `update`, which sets every
 * control again from what the state holds. The add button only emits a request for its listeners.
 * The toolbar keeps a reference to the state, which must outlive it.
 */
#include "kubernetes/ui/workspace/K8sWorkspaceToolbar.h"

#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/ui/workspace/K8sVisibility.h"
#include "platform/ui/Color.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace obre {

namespace {
// The field's glass and clear mark and the add button's plus are drawn at 9 points.
constexpr int glyphSize = 9;
} // namespace

K8sWorkspaceToolbar::K8sWorkspaceToolbar(K8sWorkspaceState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_filter(new QLineEdit(this))
    , m_clear(new QToolButton(this))
    , m_scope(new QToolButton(this))
    , m_count(new QLabel(this))
    , m_add(new QPushButton(QStringLiteral("Add"), this))
{
    setObjectName(QStringLiteral("K8sWorkspaceToolbar"));
    setFixedHeight(34);
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#K8sWorkspaceToolbar { background: #1D1E20; border: none; }"));
    // The rule under the strip is half a point high, which a style sheet border would round up.
    HairlineOutline::apply(this, Color::withOpacity(k8sstyle::border, 0.4), 0, HairlineOutline::Edges::bottom);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);

    auto *field = new QWidget(this);
    field->setObjectName(QStringLiteral("K8sFilterBox"));
    field->setAttribute(Qt::WA_StyledBackground);
    field->setMaximumWidth(200);
    field->setFixedHeight(24);
    field->setStyleSheet(QStringLiteral("#K8sFilterBox { background: #191A1B; border: none; border-radius: 5px; }"));
    HairlineOutline::apply(field, QColor(0x34, 0x37, 0x3F), 5);
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->setSpacing(5);
    auto *glass = new QLabel(field);
    glass->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), k8sstyle::tertiary).pixmap(glyphSize, glyphSize));
    fieldRow->addWidget(glass);
    m_filter->setObjectName(QStringLiteral("K8sFilterField"));
    m_filter->setFrame(false);
    m_filter->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; font-size: 11px;"
                                           " border: none; }"));
    // Adding to the box's layout makes the box the parent of the line edit, which was created as a
    // child of the toolbar; the same holds for the clear button below.
    fieldRow->addWidget(m_filter, 1);
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), k8sstyle::tertiary));
    m_clear->setAutoRaise(true);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_clear->setIconSize({glyphSize, glyphSize});
    fieldRow->addWidget(m_clear);
    // The field shares spare width with the stretch further on, up to its maximum of 200.
    row->addWidget(field, 1);

    // The 8-pixel radius below is half this fixed height of 16, which makes the badge's ends
    // round; change the two together.
    m_count->setObjectName(QStringLiteral("K8sRowCount"));
    m_count->setFixedHeight(16);
    m_count->setStyleSheet(QStringLiteral("color: #6E6E6E; font-size: 9px; font-weight: 600; padding: 2px 6px;"
                                          " background: %1; border-radius: 8px;")
                               .arg(k8sstyle::css(k8sstyle::border, 0.7)));

    m_scope->setObjectName(QStringLiteral("K8sPodScopeChip"));
    m_scope->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_scope->setLayoutDirection(Qt::RightToLeft); // the mark after the text
    m_scope->setIcon(Symbols::icon(QStringLiteral("xmark"), k8sstyle::accent));
    m_scope->setIconSize({8, 8});
    m_scope->setCursor(Qt::PointingHandCursor);
    m_scope->setToolTip(QStringLiteral("Show all pods"));
    // The fill is the accent at 0.1 and the border the same accent at 0.3.
    m_scope->setStyleSheet(QStringLiteral("QToolButton { color: #3B82F6; font-size: 10px; font-weight: 500;"
                                          " padding: 2px 6px; background: %1; border: 0.5px solid %2;"
                                          " border-radius: 5px; }")
                               .arg(k8sstyle::css(k8sstyle::accent, 0.1), k8sstyle::css(k8sstyle::accent, 0.3)));
    row->addWidget(m_scope);
    row->addStretch(1);
    row->addWidget(m_count); // at the right edge, before the add button

    m_add->setIcon(Symbols::icon(QStringLiteral("plus"), k8sstyle::accent));
    m_add->setIconSize({glyphSize, glyphSize}); // the style's own would be larger than the text
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setStyleSheet(QStringLiteral("QPushButton { color: #3B82F6; font-size: 10px; font-weight: 500;"
                                        " padding: 4px 8px; background: %1; border: none; border-radius: 5px; }")
                             .arg(k8sstyle::css(k8sstyle::accent, 0.1)));
    HairlineOutline::apply(m_add, Color::withOpacity(k8sstyle::accent, 0.3), 5);
    row->addWidget(m_add);

    // `textEdited` fires for the user's typing only, not for `setText`, so the text that `update`
    // writes into the field is not sent back to the state as an edit.
    connect(m_filter, &QLineEdit::textEdited, &state, &K8sWorkspaceState::setFilterText);
    // The field is not touched here: the state's signal leads to `update`, which empties the field
    // and hides this button.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_state.setFilterText(QString()); });
    connect(m_add, &QPushButton::clicked, this, &K8sWorkspaceToolbar::addPortForwardRequested);
    connect(m_scope, &QToolButton::clicked, this, [this] { m_state.setPodScope(std::nullopt); });
    // One slot serves all five signals because the placeholder, the chip, the add button and the
    // count depend on several of them at once; the page alone affects each of these.
    for (auto signal : {&K8sWorkspaceState::filterTextChanged, &K8sWorkspaceState::selectedResourceChanged,
                        &K8sWorkspaceState::namespaceChanged, &K8sWorkspaceState::clusterChanged,
                        &K8sWorkspaceState::podScopeChanged})
        connect(&state, signal, this, &K8sWorkspaceToolbar::update);
    // No signal has arrived yet, so this first call gives the controls their text and visibility.
    update();
}

// This name hides QWidget's repaint `update`: calling it on a toolbar refills the controls from
// the state. It can run at any time and as often as needed, since it only reads the state.
void K8sWorkspaceToolbar::update()
{
    const QString text = m_state.filterText();
    // Setting the text moves the cursor to the end, so it is done only on a real difference. When
    // the user types in mid-word, the state already holds the field's text by the time this runs,
    // and the cursor stays where it was.
    if (m_filter->text() != text)
        m_filter->setText(text);
    const K8sResource resource = m_state.selectedResource();
    // The custom-resource browser filters its definitions with a field of its own.
    setShownWithParent(this, resource != K8sResource::crdDefinitions);
    setShownWithParent(m_clear, !text.isEmpty());
    m_filter->setPlaceholderText(QStringLiteral("Filter ") + title(resource).toLower() + QStringLiteral("…"));
    setShownWithParent(m_add, resource == K8sResource::portForwards);
    const auto &scope = m_state.podScope();
    // A scope can be set while another page is still selected, so the chip also waits for the pods
    // page.
    setShownWithParent(m_scope, scope && resource == K8sResource::pods);
    m_scope->setText(scope ? scope->title() : QString());
    updateCount();
}

void K8sWorkspaceToolbar::updateCount()
{
    // The state counts by page and namespace; neither the filter text nor the pod scope goes into
    // this number, so it can be larger than the number of rows that match the filter.
    const qsizetype count = m_state.resourceCount(m_state.selectedResource());
    m_count->setText(QString::number(count));
    // A count of 0 hides the badge, and from 1 on it shows.
    setShownWithParent(m_count, count >= 1);
}

} // namespace obre

#include "moc_K8sWorkspaceToolbar.cpp"
