/*
 * Builds and runs the form that creates, edits or deletes one SSH tunnel. The controls are a view
 * of m_form: an edit writes into m_form, and refreshFromForm writes m_form back into the controls,
 * with m_refreshing keeping those writes from being taken for edits. The builders run once, from
 * the constructor, in a fixed order, since later ones use widgets made by earlier ones. Saving
 * checks the form, asks before a tunnel listens to the network, hands the form to saveTunnelForm,
 * then emits saved and closed. Preset changes go to the preset store, and the menu is rebuilt from
 * there.
 */
#include "tunnels/ui/TunnelWizardView.h"

#include "activity/HistoryStore.h"
#include "activity/ui/RecentValuesCompletion.h"
#include "core/BlankText.h"
#include "model/TunnelsStore.h"
#include "platform/ui/DestructiveMenuItem.h"
#include "platform/ui/MenuText.h"
#include "platform/ui/PlainTextMessageBox.h"
#include "platform/ui/SymbolTextButton.h"
#include "platform/ui/Symbols.h"
#include "tunnels/SshTunnelCommand.h"
#include "tunnels/TunnelPresetStore.h"
#include "tunnels/TunnelWizardSave.h"
#include "tunnels/ui/TunnelDiagramView.h"
#include "tunnels/ui/WizardFormControls.h"
#include "tunnels/ui/WizardStyle.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>

namespace obre {

namespace {

using namespace wizardStyle;

const QColor accentColor = accent;
// Kept as text because it is pasted into a style sheet. Each part is the fraction times 255,
// rounded: 0.22 gives 56.1 and so 56, 0.27 gives 68.85 and so 69.
const QString panel = QStringLiteral("rgb(51, 56, 69)"); // red 0.2, green 0.22, blue 0.27

// Gives the symbol one spare pixel on each side: a size of 10 makes a 10 by 10 pixmap centred in a
// 12 by 12 label. The fixed size keeps a layout from stretching it.
QLabel *symbolLabel(const QString &symbol, const QColor &tint, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(symbol, tint).pixmap(size, size));
    label->setFixedSize(size + 2, size + 2);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A row of equal buttons on the panel colour, one of them lit.
QWidget *segmentedRow(const QStringList &titles, QList<QPushButton *> &buttons, int fontSize, bool outlined,
                      QWidget *parent)
{
    auto *row = new QWidget(parent);
    // The name scopes the style sheet below to this widget, so its background and border do not
    // cascade to the buttons inside. WA_StyledBackground is needed because a plain QWidget does
    // not paint a style sheet background by itself.
    row->setObjectName(QStringLiteral("segments"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(
        QStringLiteral("#segments { background: %1; border-radius: 6px; %2 }")
            .arg(panel, outlined ? QStringLiteral("border: 1px solid rgba(142,142,147,0.3);") : QString()));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString &title : titles) {
        auto *button = new QPushButton(title, row);
        // The buttons are not in an exclusive group. Qt flips the checked state of a clicked
        // button, even the one already lit, and styleSegments puts the states right again, so a
        // click handler has to end in a restyle.
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(pixelFont(fontSize));
        layout->addWidget(button, 1);
        // Appended in the order of the titles. The callers connect the clicks themselves and treat
        // the index in this list as the choice, so the order of titles carries meaning.
        buttons << button;
    }
    return row;
}

// `position` is where the lit background stands (the selected index while it rests, between two
// while it moves); the title follows the selection at once.
void styleSegments(const QList<QPushButton *> &buttons, int selected, double position, int fontSize, int padding,
                   const QColor &lit, QFont::Weight litWeight, QFont::Weight plainWeight)
{
    for (int i = 0; i < buttons.size(); ++i) {
        const bool on = i == selected;
        // The light falls off by distance from the position. At 0.25 the first button gets 0.75,
        // the second 0.25 and a third max(0, -0.75) = 0. At rest on index 1 the second button gets
        // 1 and its neighbours 0.
        const double light = std::max(0.0, 1.0 - std::abs(position - i));
        // The row is a rounded rectangle: a lit segment is square where it meets another and
        // rounded only at the row's ends.
        QString corners;
        if (i == 0)
            corners += QStringLiteral("border-top-left-radius: 6px; border-bottom-left-radius: 6px; ");
        if (i == buttons.size() - 1)
            corners += QStringLiteral("border-top-right-radius: 6px; border-bottom-right-radius: 6px; ");
        buttons[i]->setChecked(on);
        buttons[i]->setFont(pixelFont(fontSize, on ? litWeight : plainWeight));
        // The light scales the alpha that `lit` already has: a colour of alpha 0.8 at light 0.75
        // is drawn with 0.6. HexArgb writes the alpha into the colour text; the default name()
        // would drop it and light every segment fully. The four texts are replaced in one arg
        // call, by number, so %4 may stand first.
        buttons[i]->setStyleSheet(QStringLiteral("QPushButton { border: none; %4padding: %1px 0; "
                                                 "color: %2; background: %3; }"
                                                 "QPushButton:focus { outline: none; text-decoration: underline; }")
                                      .arg(QString::number(padding),
                                           on ? QStringLiteral("white") : QStringLiteral("#8E8E93"),
                                           withAlpha(lit, lit.alphaF() * light).name(QColor::HexArgb), corners));
    }
}

// Puts widgets side by side at equal stretch in one parent, so that hiding the returned row hides
// them together.
QWidget *rowOf(QWidget *parent, int spacing, std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 1);
    return row;
}

} // namespace

// The order here matters. m_editingId is set first because the builders choose titles and the
// Delete button by it. m_form is filled before the controls exist, the controls are then built
// empty, the signals are connected, and one refreshFromForm at the end brings the values in.
TunnelWizardView::TunnelWizardView(TunnelWizardContext context, std::optional<QUuid> editingId,
                                   std::optional<TunnelPreset> pendingPreset, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_editingId(editingId)
{
    setObjectName(QStringLiteral("TunnelWizardView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TunnelWizardView { background: #191A1B; }"));
    // The sessions are asked for through a function each time they are needed, so the wizard holds
    // no list of them that could grow old.
    m_form.populate(m_editingId, m_context.tunnels.tunnels(), m_context.sessions(), pendingPreset);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildHeader(outer);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: #191A1B; }"
                                         "QScrollBar:vertical { width: 8px; background: transparent; border: none; }"
                                         "QScrollBar::handle:vertical { background: #3A3B3D; border-radius: 4px; }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
    auto *page = new QWidget(scroll);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(20, 20, 20, 20);
    auto *centring = new QHBoxLayout;
    centring->setContentsMargins(0, 0, 0, 0);
    auto *columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(450);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // The column has the only stretch above 0, so it takes the width first, up to its maximum;
    // what is left over goes to the two sides. A page 800 wide has 760 inside its margins: the
    // column gets 450 and 155 stays free on each side.
    centring->addStretch(0);
    centring->addWidget(columnWidget, 1);
    centring->addStretch(0);
    pageLayout->addLayout(centring);
    // Extra height goes below the column, which keeps to the top.
    pageLayout->addStretch(1);
    // The page is filled before it is handed to the scroll area, which wants the widget's layout
    // in place when it takes it over.
    buildContent(column);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // This shortcut keeps the default window context, so it saves with the focus anywhere in the
    // window.
    auto *saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(saveShortcut, &QShortcut::activated, this, [this] { saveTunnel(); });
    auto *closeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Narrower than the save shortcut: Escape closes the wizard only while the focus is in it or
    // in one of its children, and stays free for the rest of the window.
    closeShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(closeShortcut, &QShortcut::activated, this, &TunnelWizardView::closed);

    // Saving or deleting a preset changes the store and does not touch the menu; this connection
    // is what brings the menu up to date.
    connect(&m_context.presets, &TunnelPresetStore::presetsChanged, this, &TunnelWizardView::rebuildPresetsMenu);
    // Each step of either motion restyles both rows, because the moving position is drawn through
    // the buttons' style sheets. Both are connected before the first refresh sets their targets.
    connect(&m_typeMotion, &MotionValue::changed, this, &TunnelWizardView::restyleSegments);
    connect(&m_sourceMotion, &MotionValue::changed, this, &TunnelWizardView::restyleSegments);
    refreshFromForm();
    m_label->lineEdit()->setFocus();
    // It comes on screen as a spring does, from the sidebar's button, a card's Edit or the details' Edit.
    fadeIn(this, Motion::spring(0.5));
}

// Builds the title bar with the presets menu and the close button, and fills the menu at its end.
void TunnelWizardView::buildHeader(QVBoxLayout *outer)
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("wizardHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#wizardHeader { background: #191A1B; }"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(30, 15, 30, 15);
    row->setSpacing(0);
    m_title = new QLabel(m_editingId ? QStringLiteral("Edit Tunnel") : QStringLiteral("New Port Forwarding"), header);
    m_title->setFont(pixelFont(15, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(m_title);
    row->addStretch(1);

    m_presetsButton = new QPushButton(Symbols::icon(QStringLiteral("bookmark"), QColor(0x8E, 0x8E, 0x93)),
                                      QStringLiteral("Presets"), header);
    m_presetsButton->setFont(pixelFont(12));
    m_presetsButton->setIconSize(QSize(12, 12));
    m_presetsButton->setCursor(Qt::PointingHandCursor);
    m_presetsButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: #8E8E93; background: rgba(255,255,255,0.06); border: none; border-radius: 5px; "
        "padding: 4px 8px; } QPushButton::menu-indicator { width: 0; image: none; }"
        "QPushButton:focus { border: 1px solid #F59E0B; }"));
    // The menu object is made once and stays with the button; rebuildPresetsMenu fetches it from
    // there and replaces only its contents. It must therefore be set before the call at the end of
    // this method.
    m_presetsButton->setMenu(new QMenu(m_presetsButton));
    row->addWidget(m_presetsButton);
    row->addSpacing(8);

    auto *close = new QToolButton(header);
    close->setIcon(Symbols::icon(QStringLiteral("xmark"), QColor(0x8E, 0x8E, 0x93)));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    connect(close, &QToolButton::clicked, this, &TunnelWizardView::closed);
    row->addWidget(close);
    outer->addWidget(header);
    rebuildPresetsMenu();
}

void TunnelWizardView::buildContent(QVBoxLayout *column)
{
    // The layout was created on its widget, so parentWidget() returns that widget. A layout not
    // yet installed on one would return null here and leave the controls without a parent.
    QWidget *host = column->parentWidget();
    QStringList typeTitles;
    for (TunnelForwardingType type : allTunnelForwardingTypes)
        typeTitles << toRaw(type);
    // The buttons follow allTunnelForwardingTypes, and a click maps its index back through the
    // same array. restyleSegments instead uses int(m_form.type) as the index, so the array has to
    // list the types in the order of their enum values, from 0 up, or the wrong button would
    // light.
    column->addWidget(segmentedRow(typeTitles, m_typeButtons, 13, false, host));
    for (int i = 0; i < m_typeButtons.size(); ++i)
        connect(m_typeButtons[i], &QPushButton::clicked, this,
                [this, i] { setType(allTunnelForwardingTypes[size_t(i)]); });

    m_diagram = new TunnelDiagramView(accentColor, host);
    column->addWidget(m_diagram);

    auto *fields = new QWidget(host);
    auto *rows = new QVBoxLayout(fields);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);

    // The order sets the rows on screen, and it is also needed by the code: addDestinationRows
    // reads the style sheet of m_directHost, which addSourceRows creates.
    addLabelAndPortRows(rows, fields);
    addSourceRows(rows, fields);
    addDestinationRows(rows, fields);
    column->addWidget(fields);
    addWebBlock(column, host);
    addSaveButtons(column, host);
}

// Rows 1 to 3: the label with its type badge, the local port or the remote host and port, the
// bind address.
void TunnelWizardView::addLabelAndPortRows(QVBoxLayout *rows, QWidget *fields)
{
    // Row 1: the label with its type badge.
    m_badge = new FormBadge(fields);
    m_label = new FormTextField(QStringLiteral("Label"), accentColor, {}, fields);
    auto *labelRow = new QWidget(fields);
    auto *labelLayout = new QHBoxLayout(labelRow);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->setSpacing(10);
    // The badge stands level with the outline's middle; the caption's rise above it is not
    // part of the row's height to centre on.
    auto *badgeColumn = new QVBoxLayout;
    // Half the height difference goes below the badge, and the stretch above takes the rest. An
    // outline of 40 and a badge of 24, for instance, would give a margin of 8. The badge's height
    // is read before any layout has run, so it must already be right once the badge is
    // constructed.
    badgeColumn->setContentsMargins(0, 0, 0, (FormOutline::outlineHeight - m_badge->height()) / 2);
    badgeColumn->addStretch(1);
    badgeColumn->addWidget(m_badge);
    labelLayout->addLayout(badgeColumn);
    labelLayout->addWidget(m_label, 1);
    rows->addWidget(labelRow);
    // textEdited reports typing but not setText, so the fields connected this way need no
    // m_refreshing guard.
    connect(m_label->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) { m_form.label = text; });

    // Row 2a / 2b: the local port, or the remote host and port.
    m_localPort = new ServicePresetComboBox(QStringLiteral("Local port number *"), accentColor, fields);
    rows->addWidget(m_localPort);
    // Refreshes after storing because other parts of the form are worked out from it, such as the
    // route line, the web address and which rows show. The field itself keeps its cursor, since
    // its text already equals the form's.
    connect(m_localPort->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form.localPort = text;
        refreshFromForm();
    });
    connect(m_localPort, &ServicePresetComboBox::presetSelected, this,
            [this](const QString &local, const QString &service) {
                m_form.applyServicePreset(local, service, m_context.tunnels.tunnels(), m_editingId);
                refreshFromForm();
            });
    m_remoteHost = new FormDropdownField(QStringLiteral("Remote host *"), fields);
    m_remotePort =
        new FormComboBox(QStringLiteral("Remote port *"), accentColor, TunnelWizardForm::destPortSuggestions(), fields);
    // One row widget for both fields, so updateVisibility can swap it with the local port field in
    // a single call.
    m_remoteRow = rowOf(fields, 14, {m_remoteHost, m_remotePort});
    rows->addWidget(m_remoteRow);
    // textChanged also reports text set by code, such as a value picked from a list, which
    // textEdited would miss. The price is that refreshFromForm's own setText arrives here too,
    // hence the guard.
    connect(m_remotePort->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_refreshing)
            return;
        // The form has one listening port. For a remote forward this field edits it, for the other
        // types m_localPort does, so the number survives a change of type.
        m_form.localPort = text;
        refreshFromForm();
    });

    // Row 3: the bind address.
    m_bind = new FormTextField(QStringLiteral("Bind address"), accentColor, {}, fields);
    rows->addWidget(m_bind);
    connect(m_bind->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { m_form.bindAddress = text; });
}

// Row 4: through a saved session or a typed SSH target.
void TunnelWizardView::addSourceRows(QVBoxLayout *rows, QWidget *fields)
{
    m_sourceBlock = new QWidget(fields);
    auto *source = new QVBoxLayout(m_sourceBlock);
    source->setContentsMargins(0, 0, 0, 0);
    source->setSpacing(6);
    source->addWidget(segmentedRow({QStringLiteral("Saved Session"), QStringLiteral("Direct SSH Target")},
                                   m_sourceButtons, 12, true, m_sourceBlock));
    for (int i = 0; i < m_sourceButtons.size(); ++i)
        connect(m_sourceButtons[i], &QPushButton::clicked, this, [this, i] {
            // Index 1 is "Direct SSH Target", the second title above. refreshFromForm shows the
            // matching rows; what was entered for the other choice stays in m_form.
            m_form.useDirectHost = i == 1;
            refreshFromForm();
        });
    m_directRows = new QWidget(m_sourceBlock);
    auto *direct = new QVBoxLayout(m_directRows);
    direct->setContentsMargins(0, 0, 0, 0);
    direct->setSpacing(6);
    m_directHost = new QLineEdit(m_directRows);
    m_directHost->setPlaceholderText(QStringLiteral("SSH Hostname / IP *"));
    m_directHost->setAccessibleName(QStringLiteral("SSH Hostname / IP"));
    m_directHost->setMinimumHeight(FormOutline::outlineHeight);
    m_directHost->setFont(pixelFont(13));
    m_directHost->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: rgba(255,255,255,0.02); "
                                               "border: 1px solid rgba(142,142,147,0.4); border-radius: 6px; "
                                               "padding: 0 10px; } QLineEdit:focus { border-color: #F59E0B; }"));
    RecentValuesCompletion::attach(m_directHost, HistoryStore::Category::hosts, m_context.recents);
    m_directPort = new FormComboBox(QStringLiteral("SSH Port"), accentColor,
                                    {QStringLiteral("22"), QStringLiteral("2222")}, m_directRows);
    m_directPort->setFixedWidth(100);
    auto *hostRow = new QWidget(m_directRows);
    auto *hostLayout = new QHBoxLayout(hostRow);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(10);
    // Aligned to the bottom so that this plain line edit, which has the height of an outline,
    // stands level with the box of the port field beside it rather than with its caption.
    hostLayout->addWidget(m_directHost, 1, Qt::AlignBottom);
    hostLayout->addWidget(m_directPort);
    direct->addWidget(hostRow);
    m_directUser = new FormTextField(QStringLiteral("Username"), accentColor, {}, m_directRows);
    direct->addWidget(m_directUser);
    auto *hint = new QWidget(m_directRows);
    auto *hintLayout = new QHBoxLayout(hint);
    hintLayout->setContentsMargins(0, 4, 0, 0);
    hintLayout->setSpacing(6);
    hintLayout->addWidget(symbolLabel(QStringLiteral("key.fill"), QColor(0x8E, 0x8E, 0x93), 10, hint), 0, Qt::AlignTop);
    auto *hintText =
        new QLabel(QStringLiteral("Uses your SSH keys / ssh-agent. OBRE does not store SSH passwords."), hint);
    hintText->setFont(pixelFont(10));
    hintText->setStyleSheet(QStringLiteral("color: #8E8E93;"));
    hintLayout->addWidget(hintText, 1);
    direct->addWidget(hint);
    source->addWidget(m_directRows);
    m_session = new FormDropdownField(QStringLiteral("Intermediate SSH Session *"), m_sourceBlock);
    source->addWidget(m_session);
    rows->addWidget(m_sourceBlock);
    // Guarded like the other textChanged handlers, so that a suggestion filled in by code reaches
    // the form while refreshFromForm's writes do not. It stores the text without a refresh.
    connect(m_directHost, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_refreshing)
            m_form.directHost = text;
    });
    connect(m_directPort->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_refreshing)
            m_form.directSSHPort = text;
    });
    connect(m_directUser->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { m_form.directUsername = text; });
    // Shared by two dropdowns that edit one value: the session a local forward goes through and
    // the remote host of a remote forward are both m_form.selectedSession. The name is looked up
    // in the sessions as they are at the moment of choosing.
    const auto chooseSession = [this](const QString &name) {
        m_form.selectSession(name, m_context.sessions());
        refreshFromForm();
    };
    connect(m_session, &FormDropdownField::valueChosen, this, chooseSession);
    connect(m_remoteHost, &FormDropdownField::valueChosen, this, chooseSession);
}

// Row 5: the destination and the route it makes.
void TunnelWizardView::addDestinationRows(QVBoxLayout *rows, QWidget *fields)
{
    m_destinationBlock = new QWidget(fields);
    auto *destination = new QVBoxLayout(m_destinationBlock);
    destination->setContentsMargins(0, 0, 0, 0);
    destination->setSpacing(0);
    m_destination = new QLineEdit(m_destinationBlock);
    m_destination->setPlaceholderText(QStringLiteral("Destination address *"));
    m_destination->setAccessibleName(QStringLiteral("Destination address"));
    m_destination->setMinimumHeight(FormOutline::outlineHeight);
    m_destination->setFont(pixelFont(13));
    // Copies the look of the SSH host field, so m_directHost must exist by now.
    m_destination->setStyleSheet(m_directHost->styleSheet());
    RecentValuesCompletion::attach(m_destination, HistoryStore::Category::tunnelAddresses, m_context.recents);
    m_destinationPort = new FormComboBox(QStringLiteral("Destination port *"), accentColor,
                                         TunnelWizardForm::destPortSuggestions(), m_destinationBlock);
    auto *destinationRow = new QWidget(m_destinationBlock);
    auto *destinationLayout = new QHBoxLayout(destinationRow);
    destinationLayout->setContentsMargins(0, 0, 0, 0);
    destinationLayout->setSpacing(14);
    destinationLayout->addWidget(m_destination, 1, Qt::AlignBottom);
    destinationLayout->addWidget(m_destinationPort, 1);
    destination->addWidget(destinationRow);
    auto *routeRow = new QWidget(m_destinationBlock);
    auto *routeLayout = new QHBoxLayout(routeRow);
    // The route stands 4 points closer to the row above than the field rows stand apart.
    routeLayout->setContentsMargins(0, 14 - 4, 0, 0);
    routeLayout->setSpacing(4);
    QColor arrowTint = accentColor;
    arrowTint.setAlphaF(0.7);
    routeLayout->addWidget(symbolLabel(QStringLiteral("arrow.right.circle.fill"), arrowTint, 10, routeRow));
    // Its parent has to be routeRow: updateVisibility hides the whole row, arrow included, through
    // m_route->parentWidget().
    m_route = new QLabel(routeRow);
    m_route->setFont(pixelFont(11));
    m_route->setStyleSheet(QStringLiteral("color: #8E8E93;"));
    m_route->setTextInteractionFlags(Qt::TextSelectableByMouse);
    routeLayout->addWidget(m_route, 1);
    destination->addWidget(routeRow);
    rows->addWidget(m_destinationBlock);
    // The route line and the web address are worked out again on each change. The guard is
    // essential here: without it the setText in refreshFromForm would start a second refresh
    // inside the first.
    connect(m_destination, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_refreshing)
            return;
        m_form.destinationAddress = text;
        refreshFromForm();
    });
    connect(m_destinationPort->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_refreshing)
            return;
        m_form.destinationPort = text;
        refreshFromForm();
    });
}

// The address a web port will be served on.
void TunnelWizardView::addWebBlock(QVBoxLayout *column, QWidget *host)
{
    // Starts without an address. refreshFromForm fills in m_form.webAddress(), and
    // updateVisibility shows the block only when that text is not empty.
    m_webBlock = new QWidget(host);
    m_webBlock->setObjectName(QStringLiteral("webBlock"));
    m_webBlock->setAttribute(Qt::WA_StyledBackground);
    m_webBlock->setStyleSheet(QStringLiteral("#webBlock { background: rgba(255,255,255,0.04); border-radius: 6px; "
                                             "border: 1px solid rgba(78,205,196,0.25); }"));
    auto *web = new QVBoxLayout(m_webBlock);
    web->setContentsMargins(10, 10, 10, 10);
    web->setSpacing(8);
    auto *webTitleRow = new QWidget(m_webBlock);
    auto *webTitle = new QHBoxLayout(webTitleRow);
    webTitle->setContentsMargins(0, 0, 0, 0);
    webTitle->setSpacing(6);
    webTitle->addWidget(symbolLabel(QStringLiteral("globe"), QColor(0x4E, 0xCD, 0xC4), 11, webTitleRow));
    auto *webLabel = new QLabel(QStringLiteral("Web Browser"), webTitleRow);
    webLabel->setFont(pixelFont(12, QFont::DemiBold));
    webLabel->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.75); border: none;"));
    webTitle->addWidget(webLabel, 1);
    web->addWidget(webTitleRow);
    m_webAddress = new QLabel(m_webBlock);
    m_webAddress->setFont(pixelFont(11));
    m_webAddress->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.3); border: none;"));
    web->addWidget(m_webAddress);
    column->addWidget(m_webBlock);
}

// Start after saving, save, and for a saved tunnel delete.
void TunnelWizardView::addSaveButtons(QVBoxLayout *column, QWidget *host)
{
    m_autoStart = new QCheckBox(QStringLiteral("Start tunnel immediately after saving"), host);
    m_autoStart->setIcon(Symbols::icon(QStringLiteral("bolt.badge.a.fill"), QColor(0x0A, 0x84, 0xFF)));
    m_autoStart->setFont(pixelFont(13));
    m_autoStart->setStyleSheet(QStringLiteral("QCheckBox { color: #8E8E93; margin-top: 10px; }"));
    // Has no guard, though setChecked in refreshFromForm can trigger it: the value that comes back
    // is the one just read from m_form, so nothing changes.
    connect(m_autoStart, &QCheckBox::toggled, this, [this](bool on) { m_form.autoStart = on; });
    column->addWidget(m_autoStart);
    column->addSpacing(10);

    m_save = new QPushButton(m_editingId ? QStringLiteral("Update Tunnel") : QStringLiteral("Save Tunnel"), host);
    m_save->setFont(pixelFont(14, QFont::Bold));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #F59E0B; border: none; "
                       "border-radius: 6px; padding: 12px; } QPushButton:focus { border: 2px solid white; }"));
    connect(m_save, &QPushButton::clicked, this, [this] { saveTunnel(); });
    column->addWidget(m_save);
    // A tunnel not yet saved has nothing to delete, so m_delete is assigned only when editing.
    // Code that uses it must allow for a new tunnel.
    if (m_editingId) {
        // The symbol and the title stand 6 apart.
        auto *deleteButton = new SymbolTextButton(QStringLiteral("Delete Tunnel"), 6, host);
        deleteButton->setIcon(Symbols::icon(QStringLiteral("trash"), QColor(0xFC, 0x81, 0x81)));
        deleteButton->setIconSize(QSize(13, 13));
        deleteButton->setLabelColor(QColor(0xFC, 0x81, 0x81));
        m_delete = deleteButton;
        m_delete->setFont(pixelFont(13, QFont::DemiBold));
        m_delete->setCursor(Qt::PointingHandCursor);
        m_delete->setStyleSheet(QStringLiteral("QPushButton { color: #FC8181; background: rgba(252,129,129,0.1); "
                                               "border: 1px solid rgba(252,129,129,0.35); border-radius: 6px; "
                                               "padding: 10px; } QPushButton:focus { border-color: #FC8181; }"));
        connect(m_delete, &QPushButton::clicked, this, &TunnelWizardView::confirmDeleteTunnel);
        column->addWidget(m_delete);
    }
}

// Draws both segmented rows from m_form and the two motions. It runs at each refresh and at each
// step of a motion, so it changes looks and checked states and leaves the form alone.
void TunnelWizardView::restyleSegments()
{
    // The selected index comes from the form and jumps; the position comes from the motion and
    // glides. Going from the first type to the third, the position passes 1 and lights the middle
    // button on the way, while the title of the third is white from the start.
    styleSegments(m_typeButtons, int(m_form.type), m_typeMotion.number(), 13, 8, QColor(0xF5, 0x9E, 0x0B), QFont::Bold,
                  QFont::Medium);
    styleSegments(m_sourceButtons, m_form.useDirectHost ? 1 : 0, m_sourceMotion.number(), 12, 7,
                  withAlpha(QColor(0xF5, 0x9E, 0x0B), 0.8), QFont::DemiBold, QFont::Normal);
}

// Puts the form's values into the controls, leaving the field being typed in alone.
void TunnelWizardView::refreshFromForm()
{
    // Set for the whole method. The textChanged handlers look at it and return, so values put in
    // below are not read as edits and start no nested refresh.
    m_refreshing = true;
    // Writes only when the text differs, because setText moves the cursor to the end and drops the
    // undo history. When "8080" is typed into the local port field, its handler has already stored
    // "8080", so the field is skipped and typing goes on undisturbed.
    const auto put = [](QLineEdit *edit, const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    // Sets the targets before restyling. The titles and checked states change at once, and later
    // steps of the motions come back through restyleSegments.
    m_typeMotion.setTarget(double(int(m_form.type)));
    m_sourceMotion.setTarget(m_form.useDirectHost ? 1.0 : 0.0);
    restyleSegments();
    m_diagram->setType(m_form.type);
    m_badge->setText(toRaw(m_form.type).left(1));
    put(m_label->lineEdit(), m_form.label);
    put(m_localPort->lineEdit(), m_form.localPort);
    // Takes localPort too, as both port fields show the one listening port. The field that is
    // hidden is kept in step, so it is right when the type changes.
    put(m_remotePort->lineEdit(), m_form.localPort);
    put(m_bind->lineEdit(), m_form.bindAddress);
    put(m_directHost, m_form.directHost);
    put(m_directPort->lineEdit(), m_form.directSSHPort);
    put(m_directUser->lineEdit(), m_form.directUsername);
    put(m_destination, m_form.destinationAddress);
    put(m_destinationPort->lineEdit(), m_form.destinationPort);
    // Read anew at each refresh, which is how added, renamed or removed sessions reach the two
    // dropdowns. The options go in before the value so that the choice is set against the current
    // list.
    const QStringList names = TunnelWizardForm::sshSessionNames(m_context.sessions());
    for (FormDropdownField *dropdown : {m_session, m_remoteHost}) {
        dropdown->setOptions(names);
        dropdown->setValue(m_form.selectedSession);
    }
    m_route->setText(m_form.routeLine());
    m_webAddress->setText(m_form.webAddress());
    m_autoStart->setChecked(m_form.autoStart);
    updateVisibility();
    // Cleared last. An early return added above would leave the flag set, and the guarded fields
    // would stop reaching the form.
    m_refreshing = false;
}

// Shows the rows that suit the type. Local: local port, source and destination. Remote: remote
// host and port, and destination. A type that is neither: local port and source. The label and
// bind address are left alone and show for each type.
void TunnelWizardView::updateVisibility()
{
    const bool local = m_form.type == TunnelForwardingType::local;
    const bool remote = m_form.type == TunnelForwardingType::remote;
    m_localPort->setVisible(!remote);
    m_remoteRow->setVisible(remote);
    m_sourceBlock->setVisible(!remote);
    // These rows and the session dropdown sit inside m_sourceBlock, so for a remote forward both
    // stay out of sight whatever is set here, and the right one returns with the block.
    m_directRows->setVisible(m_form.useDirectHost);
    m_session->setVisible(!m_form.useDirectHost);
    m_destinationBlock->setVisible(local || remote);
    // Hides the row rather than the label, otherwise the arrow would be left standing alone.
    m_route->parentWidget()->setVisible(!m_form.routeLine().isEmpty());
    m_webBlock->setVisible(!m_form.webAddress().isEmpty());
}

// Changes the type and nothing else in the form. Values in rows that become hidden are kept and
// show again on switching back.
void TunnelWizardView::setType(TunnelForwardingType type)
{
    m_form.type = type;
    refreshFromForm();
}

// Lets the owner say that the saved sessions have changed. A full refresh is enough, because
// refreshFromForm asks for the sessions each time; unsaved entries stay, as they live in m_form.
void TunnelWizardView::refreshSessions()
{
    refreshFromForm();
}

// Empties and refills the button's menu from the store. Needs m_presetsButton and its menu, so it
// cannot run before buildHeader has made them.
void TunnelWizardView::rebuildPresetsMenu()
{
    QMenu *menu = m_presetsButton->menu();
    menu->clear();
    menu->addAction(QStringLiteral("Save Current as Preset\u2026"), this, &TunnelWizardView::saveCurrentAsPreset);
    const QList<TunnelPreset> presets = m_context.presets.presets();
    // Without presets the menu ends after its first command, with no separator hanging below it.
    if (presets.isEmpty())
        return;
    menu->addSeparator();
    for (const TunnelPreset &preset : presets) {
        QMenu *sub = menu->addMenu(menuText(preset.name));
        // Both actions capture a copy of the preset. The loop variable refers into a local list
        // that is gone when the user clicks, so a reference would dangle.
        sub->addAction(QStringLiteral("Load"), this, [this, preset] { loadPreset(preset); });
        connect(addDestructiveAction(*sub, QStringLiteral("Delete")), &QAction::triggered, this,
                [this, preset] { deletePreset(preset); });
    }
}

// Loads the preset into the form and shows it. The tunnel being edited is not written until the
// user saves.
void TunnelWizardView::loadPreset(const TunnelPreset &preset)
{
    m_form.loadPreset(preset, m_context.sessions());
    refreshFromForm();
}

void TunnelWizardView::saveCurrentAsPreset()
{
    // Empty means cancelled, which is different from a name left blank; both end without a preset.
    // When askPresetName is set it replaces the dialog and is given the same suggestion, the
    // tunnel's label.
    std::optional<QString> name;
    if (askPresetName) {
        name = askPresetName(m_form.label);
    } else {
        QDialog dialog(this);
        dialog.setObjectName(QStringLiteral("presetNamePrompt"));
        dialog.setWindowTitle(QStringLiteral("Save as Preset"));
        auto *layout = new QVBoxLayout(&dialog);
        // The title leads the body too: a window manager may draw a modal dialog without its title bar.
        auto *title = new QLabel(dialog.windowTitle(), &dialog);
        title->setObjectName(QStringLiteral("presetNameTitle"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
        layout->addWidget(new QLabel(QStringLiteral("Enter a name for this preset:"), &dialog));
        auto *field = new QLineEdit(m_form.label, &dialog);
        field->setObjectName(QStringLiteral("presetNameField"));
        field->setPlaceholderText(QStringLiteral("Preset name"));
        field->setFixedSize(240, 24);
        layout->addWidget(field);
        auto *buttons = new QDialogButtonBox(&dialog);
        buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole)->setDefault(true);
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        // Runs its own event loop until the user answers. The field is a child of the dialog on
        // the stack, so its text has to be read inside this block.
        if (dialog.exec() == QDialog::Accepted)
            name = field->text();
    }
    if (!name)
        return;
    // A name of spaces and tabs counts as blank and is dropped without a message. Otherwise only
    // the ends are trimmed: "  my db " is kept as "my db".
    const QString trimmed = trimSpacesAndTabs(*name);
    if (trimmed.isEmpty())
        return;
    QList<TunnelPreset> presets = m_context.presets.presets();
    // Appends without looking for an equal name, so saving twice under one name adds a second
    // entry instead of replacing the first. The store is changed through a copied list that is set
    // as a whole.
    presets.append(m_form.asPreset(trimmed));
    m_context.presets.setPresets(presets);
    savePresets();
}

void TunnelWizardView::deletePreset(const TunnelPreset &preset)
{
    QList<TunnelPreset> presets = m_context.presets.presets();
    // Matches by id, not by name or position. The preset comes from a copy taken when the menu was
    // built, so the list may have changed since; if the id is no longer there, nothing is removed.
    presets.removeIf([&](const TunnelPreset &p) { return p.id == preset.id; });
    m_context.presets.setPresets(presets);
    savePresets();
}

void TunnelWizardView::savePresets()
{
    // The list stays as changed for this run; the user learns that the file did not follow.
    const std::optional<QString> problem = m_context.presets.save();
    // save() reports failure as a text and success as an empty optional, so the usual case ends
    // here.
    if (!problem)
        return;
    const QString title = QStringLiteral("Presets Not Saved");
    const QString message = *problem + QStringLiteral("\n\nThe change is kept until OBRE quits.");
    const QStringList buttons{QStringLiteral("OK")};
    // `ask`, when set, takes the place of the message box, as it does in the other questions here.
    // There is one button, so the answer is ignored.
    ask ? ask(title, message, buttons) : defaultAsk(title, message, buttons);
}

// Shows a modal warning and returns the title of the button that was clicked. The callers compare
// that title, so the texts they pass in are also the answers they test for.
QString TunnelWizardView::defaultAsk(const QString &title, const QString &message, const QStringList &buttons)
{
    // The title leads the body too: a window manager may draw a modal dialog without its title bar.
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, window());
    box.setInformativeText(message);
    QList<QAbstractButton *> made;
    // Qt takes a single button of RejectRole as the answer to Escape, so in a question with
    // "Cancel" the Escape key gives "Cancel". This works by the exact title; another wording would
    // get AcceptRole.
    for (const QString &text : buttons)
        made << box.addButton(text,
                              text == QLatin1StringView("Cancel") ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    // The first title in the list becomes the default button, the one Enter presses, so the order
    // in which a caller lists its buttons matters.
    if (!made.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(made.first()));
    // The message can carry a tunnel's label typed by the user, and a message box would by default
    // render text that looks like HTML as rich text.
    showAsPlainText(box);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // With no clicked button the answer is an empty text. It equals neither "Save Anyway" nor
    // "Delete", so the callers treat it as a refusal.
    return clicked ? clicked->text() : QString();
}

// Returns true only when the tunnel was saved. On each failure or refusal it returns false before
// emitting anything, so the wizard stays open with its entries.
bool TunnelWizardView::saveTunnel()
{
    const auto asker = [this](const QString &title, const QString &message, const QStringList &buttons) {
        return ask ? ask(title, message, buttons) : defaultAsk(title, message, buttons);
    };
    // Checks the form against the existing tunnels before any question is asked. The editing id
    // goes along so that the tunnel being edited can be told from the others. An error is turned
    // into an alert and ends the attempt.
    const auto checked = tunnelFromForm(m_form, m_editingId, m_context.tunnels.tunnels());
    if (!checked) {
        const TunnelWizardAlert alert = alertFor(checked.error());
        asker(alert.title, alert.message, {QStringLiteral("OK")});
        return false;
    }
    // The question is reached only for a tunnel that listens beyond this machine, and any answer
    // other than "Save Anyway" stops the save. Label and address are filled in by one arg call:
    // with two calls in a row, a label containing "%2" would have the address put into it.
    if (isReachableFromNetwork(*checked)
        && asker(QStringLiteral("Tunnel Reachable from the Network"),
                 QStringLiteral("Tunnel '%1' will listen on %2. Other machines on the network will be able to "
                                "connect to it.")
                     .arg(checked->label, checked->bindAddress),
                 {QStringLiteral("Save Anyway"), QStringLiteral("Cancel")})
            != QLatin1StringView("Save Anyway"))
        return false;
    // Filled by position, so the order must follow the members of TunnelWizardServices. The
    // sessions are fetched now, after the dialog above, during which they could have changed.
    TunnelWizardServices services{
        m_context.tunnels,
        m_context.sessions(),
        m_context.audit,
        m_context.log,
        m_context.start,
        [this](const QString &address) {
            m_context.recents.addRecentValue(address, HistoryStore::Category::tunnelAddresses);
        },
        m_context.persist,
    };
    const auto savedTunnel = saveTunnelForm(m_form, m_editingId, services);
    if (!savedTunnel)
        return false;
    // saved goes out before closed, so a listener learns the id while the wizard is still open.
    // After closed nothing here touches a member, which matters if the owner reacts by removing
    // the view.
    emit saved(savedTunnel->id);
    emit closed();
    return true;
}

// Asks, then deletes, records the deletion and closes. A tunnel that is not in the store any more
// is passed over without a question.
void TunnelWizardView::confirmDeleteTunnel()
{
    if (!m_editingId)
        return;
    const QList<TunnelConfig> &tunnels = m_context.tunnels.tunnels();
    const auto it =
        std::find_if(tunnels.cbegin(), tunnels.cend(), [this](const TunnelConfig &t) { return t.id == *m_editingId; });
    if (it == tunnels.cend())
        return;
    // A copy, because `it` points into the store's own list. The question below runs an event loop
    // and the deletion changes that list, yet the tunnel is still needed afterwards for the audit
    // entry.
    const TunnelConfig tunnel = *it;
    // Without an isRunning function the tunnel counts as stopped. The result picks the wording of
    // the question and does not change what is done after it.
    const bool running = m_context.isRunning && m_context.isRunning(tunnel.id);
    const QString title = QStringLiteral("Delete \"%1\"?").arg(tunnel.label);
    const QString message = running
        ? QStringLiteral("The tunnel is currently running. It will be stopped and then permanently removed.")
        : QStringLiteral("This will permanently remove the tunnel configuration. This cannot be undone.");
    const QStringList buttons{QStringLiteral("Delete"), QStringLiteral("Cancel")};
    const QString answer = ask ? ask(title, message, buttons) : defaultAsk(title, message, buttons);
    // Only the exact title "Delete" goes on; "Cancel" and the empty answer of a dismissed box both
    // leave the tunnel as it is.
    if (answer != QLatin1StringView("Delete"))
        return;
    if (m_context.deleteTunnel)
        m_context.deleteTunnel(tunnel.id);
    auditTunnelChange(m_context.audit, QStringLiteral("tunnel.deleted"), tunnel);
    emit closed();
}

} // namespace obre

#include "moc_TunnelWizardView.cpp"
