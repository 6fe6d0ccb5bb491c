/*
 * Connects the selected tab to the navigation buttons, the split button and the address bar. Model
 * signals from terminals, files, tabs, navigation, inventory and the web mirror all end in
 * refresh, which takes a fresh set of values and passes it to apply when it differs from the last.
 * Clicks and address bar callbacks go the other way, handing the state and the stored values to
 * SessionToolbarActions. The stored values must therefore stay current even when nothing on screen
 * changes.
 */
#include "app/ui/toolbar/SessionToolbar.h"
#include "modules/ChipFill.h"

#include "app/ChromeButtonLooks.h"
#include "app/SessionToolbarActions.h"
#include "app/ui/chrome/SplitToolbarButton.h"
#include "app/ui/toolbar/SessionAddressBar.h"
#include "app/ui/toolbar/ToolbarButton.h"
#include "appstate/AppState.h"
#include "terminal/ShellPrompts.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>

namespace obre {

namespace {

// The symbol comes from a function asked at each drawing, so a button can change its icon without
// being built again.
ToolbarButton *navControl(QWidget *parent, std::function<QString()> symbol)
{
    return new ToolbarButton(
        QSize(30, 30),
        [symbol = std::move(symbol)](bool hovered, bool enabled) {
            const ChromeButtonLook look = navControlLook(enabled, hovered);
            // An empty fill colour in the look means no ground at all and is turned into
            // transparent.
            ToolbarButton::Look drawn{symbol(), hexColor(look.symbolHex, look.symbolOpacity), look.symbolSize,
                                      look.fillHex.isEmpty() ? QColor(Qt::transparent)
                                                             : hexColor(look.fillHex, look.fillOpacity)};
            drawn.round = look.roundFill;
            return drawn;
        },
        parent);
}

} // namespace

SessionToolbar::SessionToolbar(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("SessionToolbar"));
    setFixedHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    m_back = navControl(this, [] { return QStringLiteral("chevron.left"); });
    m_forward = navControl(this, [] { return QStringLiteral("chevron.right"); });
    // Reads the stored values when drawn; apply has to repaint the button for a new icon to show.
    m_reload = navControl(this, [this] { return m_values.reloadIcon(); });
    // The layout owns the spacer. The pointer is kept so that apply can open and close the gap.
    m_splitGap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_split = new SplitToolbarButton(state, this);
    m_split->hide();
    m_addressBar = new SessionAddressBar(this);
    row->addWidget(m_back);
    row->addWidget(m_forward);
    row->addWidget(m_reload);
    row->addSpacerItem(m_splitGap);
    row->addWidget(m_split);
    row->addSpacing(4);
    // The only stretch in the row, so the address bar takes all the width the buttons leave.
    row->addWidget(m_addressBar, 1);
    row->addSpacing(4);

    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            SessionToolbarActions::goBack(*m_state, m_values);
    });
    connect(m_forward, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            SessionToolbarActions::goForward(*m_state, m_values);
    });
    connect(m_reload, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            SessionToolbarActions::reloadOrReconnect(*m_state, m_values);
    });
    m_addressBar->onToggleFavorite = [this] {
        if (m_state)
            SessionToolbarActions::toggleFavorite(*m_state, m_values);
    };
    m_addressBar->onOpenExternal = [this] {
        if (!m_state)
            return;
        // When the tab has no external address, nothing is opened.
        if (const std::optional<QUrl> url = SessionToolbarActions::externalAddress(*m_state, m_values))
            QDesktopServices::openUrl(*url);
    };
    m_addressBar->model().onNavigate = [this](const QString &path) {
        if (m_state)
            SessionToolbarActions::navigateToPath(
                *m_state, m_values, path, [this](const QUuid &id) { return m_state->services().shellPrompts->showsPrompt(id); });
    };
    // The address bar model asks for a directory's entries through this. With the state gone it
    // gets a default QFuture, which carries no results.
    m_addressBar->model().setCompleter([this](const QString &directory) {
        if (!m_state)
            return QFuture<QList<RemotePathSuggestion>>();
        return SessionToolbarActions::completions(*m_state, m_values, directory);
    });

    // One change in the model can set off several of these signals; refresh compares values, so
    // the repeats cost no redraw.
    connect(&state.terminals(), &TerminalTabs::directoryChanged, this, &SessionToolbar::refresh);
    connect(&state.files(), &FileBrowsers::directoryChanged, this, &SessionToolbar::refresh);
    connect(&state.files(), &FileBrowsers::sftpAttachmentStateByIdentityChanged, this, &SessionToolbar::refresh);
    connect(&state.tabs(), &WorkspaceTabs::selectedTabIdChanged, this, &SessionToolbar::refresh);
    connect(&state.tabs(), &WorkspaceTabs::activeTabsChanged, this, &SessionToolbar::refresh);
    connect(&state.tabs(), &WorkspaceTabs::splitStateChanged, this, &SessionToolbar::refresh);
    connect(&state.navigation(), &Navigation::sidebarSectionChanged, this, &SessionToolbar::refresh);
    connect(&state.inventory(), &Inventory::sessionsChanged, this, &SessionToolbar::refresh);
    const ActiveWebMirror *web = &state.webMirror();
    // The five signals share one signature, which is what lets them sit in a single list.
    for (auto signal : {&ActiveWebMirror::activeWebURLChanged, &ActiveWebMirror::activeWebCanGoBackChanged,
                        &ActiveWebMirror::activeWebCanGoForwardChanged, &ActiveWebMirror::activeWebIsLoadingChanged,
                        &ActiveWebMirror::activeWebSecurityStateChanged})
        connect(web, signal, this, &SessionToolbar::refresh);
    // Gives the buttons and the address bar their first contents without waiting for a signal.
    refresh();
}

void SessionToolbar::refresh()
{
    if (!m_state)
        return;
    const SessionToolbarValues values = SessionToolbarValues::from(*m_state);
    // m_applied forces the first pass: values that happen to equal the default ones would
    // otherwise leave the widgets unset.
    if (m_applied && values == m_values) {
        // Nothing shown changes, but the buttons act on the current values.
        m_values = values;
        return;
    }
    apply(values);
}

void SessionToolbar::apply(const SessionToolbarValues &values)
{
    m_values = values;
    m_applied = true;
    m_back->setEnabled(values.canGoBack);
    m_back->setToolTip(values.backTip);
    m_forward->setEnabled(values.canGoForward);
    m_forward->setToolTip(values.forwardTip);
    m_reload->setEnabled(values.canReload());
    m_reload->setToolTip(values.reloadTip());
    // The icon can change while the enabled state and the tip stay the same, so the repaint is
    // asked for outright.
    m_reload->update();
    // Without a split neither the button nor its gap takes room.
    m_splitGap->changeSize(values.hasSplit ? 2 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_split->setVisible(values.hasSplit);
    // changeSize does not tell the layout that the spacer has changed, so the row must be
    // invalidated for the new gap to count.
    layout()->invalidate();

    AddressBarInputs inputs;
    // A web tab swaps the favourite mark and the files context for opening in the browser: both
    // flags are forced off and canOpenExternal is set.
    const bool web = values.isWebTab();
    inputs.session = values.addressBarSession;
    inputs.currentPath = values.addressBarPath;
    inputs.cluster = values.addressBarCluster;
    inputs.isFavorite = !web && values.isFavorite;
    inputs.isFilesContext = !web && values.isSFTPTab();
    inputs.webDisplayURL = values.webDisplayURL;
    inputs.localFilePath = values.localFilePath;
    inputs.webSecurityState = values.webSecurityState;
    inputs.canOpenExternal = web;
    m_addressBar->setInputs(inputs);
}

void SessionToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QLatin1String(selectedChipFill)));
    QColor line(Qt::black);
    line.setAlphaF(0.65f);
    // The last pixel row, at y = 43 in a bar 44 high, separates the toolbar from what lies below.
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

} // namespace obre

#include "moc_SessionToolbar.cpp"
