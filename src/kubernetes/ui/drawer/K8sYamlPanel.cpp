/*
 * Shows the YAML of one Kubernetes object in an editor and sends the edited text back to the
 * cluster, or creates a new object from a template. An object comes in through show(), which takes
 * the text from the cache or loads it, or through showText(), which is handed the text.
 * m_loadedText holds the text as last loaded or applied and m_editedText the working copy; Apply
 * and the covers are judged by comparing or testing these two. Loads, applies and questions to the
 * editor end later, so each carries the m_generation it began with and its result is dropped once
 * that number has moved on. An apply goes through the action service when there is one, else
 * straight through the API client, and both ways end in finishApply().
 */
#include "kubernetes/ui/drawer/K8sYamlPanel.h"
#include "platform/ui/DesignFont.h"

#include "files/editor/ui/EditorHostView.h"
#include "kubernetes/inspectors/YAMLDocumentCache.h"
#include "kubernetes/ui/drawer/K8sDrawerPanels.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Hairline.h"
#include "platform/ui/Motion.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Amber marks the reload arrow while a load runs; the greys are for resting buttons, and the red
// and green tell Cancel from Apply in edit mode.
const QColor loadingAmber(0xF5, 0x9E, 0x0B);
const QColor toolGrey(0xA0, 0xA0, 0xA0);
const QColor quietGrey(0x6E, 0x6E, 0x6E);
const QColor cancelRed(0xF8, 0x71, 0x71);
const QColor applyGreen(0x34, 0xC7, 0x59);
const Motion toastFade = Motion::easeInOut(0.35);

// The colour goes in as #rrggbb, so an alpha would be lost: toolGrey becomes "#a0a0a0". The weight
// is a style sheet font weight, 400 for plain and 500 for the Edit button.
QString toolButtonStyle(const QColor &text, int weight)
{
    return u"QToolButton { border: none; background: transparent; color: %1;"
           " font-size: 10px; font-weight: %2; padding: 2px 4px; }"_s
        .arg(text.name(), QString::number(weight));
}

// The tint colours only the icon. The text starts in toolGrey, so a button with a label of another
// colour or weight needs its own style sheet afterwards, as m_edit gets.
QToolButton *toolButton(const QString &symbol, const QColor &tint, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbol, tint));
    button->setIconSize({10, 10});
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(toolButtonStyle(toolGrey, 400));
    return button;
}

// The toolbar's band with a half-point rule of the line colour at 50 % along its bottom.
class YamlToolbar : public QWidget {
public:
    explicit YamlToolbar(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"yamlToolbar"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The band is filled first; painted the other way round it would cover the hairline.
        painter.fillRect(rect(), QColor(0x19, 0x1A, 0x1B));
        paintBottomHairline(painter, QRectF(rect()), QColor(0x34, 0x37, 0x3F, 128), devicePixelRatioF());
    }
};

QFrame *toolbarDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedSize(1, 14);
    line->setStyleSheet(u"background: #34373F;"_s);
    return line;
}

} // namespace

// With a host store the editor is a persistent view registered under documentId, without one a
// plain editor owned by this panel. The cast gives both branches of the choice one type. Widgets
// created here with the panel as parent move under the toolbar or a page once a layout takes them,
// so hiding the toolbar hides its buttons and labels too.
K8sYamlPanel::K8sYamlPanel(TypedConfirmation confirm, QWidget *parent, MonacoHostStore *editorHosts,
                           const QString &documentId)
    : QWidget(parent)
    , m_documentId(documentId)
    , m_confirm(std::move(confirm))
    , m_title(new ElidedLabel(this))
    , m_editor(editorHosts ? static_cast<EditorHostView *>(new PersistentMonacoView(documentId, *editorHosts, this))
                           : new OBRECodeEditor(this))
    , m_status(new QLabel(this))
    , m_toast(new QLabel(this))
    , m_apply(new QPushButton(QStringLiteral("Apply"), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *toolbar = new YamlToolbar(this);
    toolbar->setFixedHeight(32);
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(10, 0, 10, 0);
    bar->setSpacing(8);

    m_reload = toolButton(u"arrow.clockwise"_s, toolGrey, u"Reload YAML"_s, toolbar);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    // The loop has no end of its own: it runs until setLoading(false) or startAnotherObject()
    // stops it.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &angle) { showReloadIcon(angle.toDouble(), loadingAmber); });
    // When loading ends the arrow turns back upright with the default motion.
    m_settle = new MotionValue(Motion::easeInOut(0.35), this);
    m_settle->setObjectName(u"yamlReloadSettle"_s);
    m_settle->jumpTo(0.0);
    connect(m_settle, &MotionValue::changed, this, [this] { showReloadIcon(m_settle->number(), toolGrey); });
    bar->addWidget(m_reload);
    bar->addWidget(toolbarDivider(toolbar));
    m_edit = toolButton(u"pencil"_s, toolGrey, u"Edit YAML"_s, toolbar);
    m_edit->setText(u"Edit"_s);
    m_edit->setStyleSheet(toolButtonStyle(toolGrey, 500));
    m_edit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Room for "Cancel" as well as "Edit".
    m_edit->setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(u"Cancel"_s) + 30);
    bar->addWidget(m_edit);
    m_apply->setEnabled(false);
    m_apply->setIconSize({10, 10});
    m_apply->setCursor(Qt::PointingHandCursor);
    m_apply->setStyleSheet(QStringLiteral("QPushButton { color: #34C759; font-size: 10px; font-weight: 600;"
                                          " padding: 2px 4px; background: transparent; border: none; }"
                                          "QPushButton:disabled { color: #6E6E6E; }"));
    updateApplyLabel();
    bar->addWidget(m_apply);
    m_title->setStyleSheet(QStringLiteral("color: rgba(232,232,232,0.78); font-size: %1; font-weight: 500;"
                                          " margin-left: 6px;").arg(designFontSizeValue(10.5)));
    // A long kind and name give way in their middle, so both ends stay readable.
    m_title->setElideMode(Qt::ElideMiddle);
    bar->addWidget(m_title);
    // The status takes the free room and is cut there rather than widening the window; its
    // tooltip holds the whole text.
    m_status->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 10px;"));
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(m_status, 1);
    m_toast->setObjectName(u"yamlApplyToast"_s);
    m_toast->hide();
    m_copy = toolButton(u"doc.on.doc"_s, quietGrey, u"Copy YAML"_s, toolbar);
    bar->addWidget(m_copy);
    m_lines = new QLabel(toolbar);
    m_lines->setStyleSheet(u"color: #6E6E6E; font-size: 9px;"_s);
    bar->addWidget(m_lines);
    m_tabDivider = toolbarDivider(toolbar);
    bar->addWidget(m_tabDivider);
    m_openInTab = toolButton(u"arrow.up.left.and.arrow.down.right"_s, toolGrey, u"Open in workspace tab"_s, toolbar);
    bar->addWidget(m_openInTab);
    m_close = toolButton(u"xmark"_s, toolGrey, u"Close YAML panel"_s, toolbar);
    bar->addWidget(m_close);
    m_tabDivider->hide();
    m_openInTab->hide();
    m_close->hide();
    column->addWidget(toolbar);
    m_toolbar = toolbar;

    // updateCover() picks the pages by number, so the order in which they are added is fixed: 0
    // the editor, 1 the loading cover, 2 the error with Retry, 3 the hint for no object.
    m_content = new QStackedWidget(this);
    // The toast lies over the editor's top-leading corner.
    auto *editorLayer = new QWidget(m_content);
    // The view is dark whatever the desktop's colours: the editor takes its dark theme.
    QPalette canvas = m_editor->palette();
    canvas.setColor(QPalette::Window, QColor(0x0D, 0x11, 0x17));
    m_editor->setPalette(canvas);
    auto *editorColumn = new QVBoxLayout(editorLayer);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->addWidget(m_editor);
    m_toast->setParent(editorLayer);
    connect(m_editor, &EditorHostView::contentChanged, this, [this](const QString &text) {
        // Keeps a copy of what the user types, so that Apply and the cover can be decided at once
        // without asking the editor, which answers only through a callback.
        m_editedText = text;
        updateApplyEnabled();
        updateCover();
    });
    m_content->addWidget(editorLayer);
    // The small spinner at 70 %: 11 points across.
    auto *spinner = new ProgressArc(11, 9, toolGrey, 80, this);
    spinner->setObjectName(u"yamlLoadingSpinner"_s);
    auto *loadingText = new QLabel(u"Loading YAML…"_s, this);
    loadingText->setStyleSheet(u"color: #A0A0A0; font-size: 11px; background: transparent;"_s);
    m_content->addWidget(k8sCentredPane(u"#0D1117"_s, {spinner, loadingText}, 8, m_content));
    auto *triangle = new QLabel(this);
    triangle->setPixmap(Symbols::icon(u"exclamationmark.triangle"_s, QColor(0xF8, 0x71, 0x71)).pixmap(20, 20));
    m_coverError = new QLabel(this);
    // Errors can carry any text; plain format keeps QLabel from taking angle brackets in them for
    // markup.
    m_coverError->setTextFormat(Qt::PlainText);
    m_coverError->setWordWrap(true);
    m_coverError->setAlignment(Qt::AlignCenter);
    m_coverError->setStyleSheet(u"color: #A0A0A0; font-size: 11px; background: transparent; padding: 0 16px;"_s);
    m_retry = new QPushButton(u"Retry"_s, this);
    m_retry->setFlat(true);
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setStyleSheet(u"QPushButton { color: #3B82F6; font-size: 10px; border: none; background: transparent; }"_s);
    m_content->addWidget(k8sCentredPane(u"#0D1117"_s, {triangle, m_coverError, m_retry}, 8, m_content));
    m_content->addWidget(drawerEmptyState(u"Select a resource and tap YAML, or use + to create one"_s,
                                          u"doc.badge.gearshape"_s, m_content));
    column->addWidget(m_content, 1);

    connect(m_apply, &QPushButton::clicked, this, &K8sYamlPanel::apply);
    connect(m_reload, &QToolButton::clicked, this, &K8sYamlPanel::reload);
    connect(m_edit, &QToolButton::clicked, this, [this] { setEditing(!m_editing); });
    connect(m_copy, &QToolButton::clicked, this, &K8sYamlPanel::copyYAML);
    connect(m_openInTab, &QToolButton::clicked, this, [this] {
        if (!m_openInTabHandler)
            return;
        // The editor may answer later, by which time the handler can have been taken away; hence
        // the second check inside the callback.
        withLiveText([this] { return m_editing ? m_editedText : m_loadedText; },
                     [this](const QString &text) {
                         if (m_openInTabHandler)
                             m_openInTabHandler(m_object, text);
                     });
    });
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_closeHandler)
            m_closeHandler();
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_busy || m_object.path.isEmpty())
            return;
        // The client is fetched afresh, since the one kept may belong to a connection that has
        // ended. A null answer replaces it too and leads to the "No connection" cover.
        if (m_clientSource)
            m_client = m_clientSource();
        if (!m_client) {
            m_error = QStringLiteral("No connection");
            setStatus(m_error, true);
            updateCover();
            return;
        }
        load(++m_generation);
    });
    auto *reloading = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    // The shortcut works only while the focus is inside this panel. With the default window-wide
    // context, two panels in one window would make Ctrl+R ambiguous and Qt would activate neither.
    reloading->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reloading, &QShortcut::activated, this, &K8sYamlPanel::reload);
    // Comes after the widgets and pages are built, because setEditing() touches the Apply, Edit
    // and Close buttons, the editor and the cover.
    setEditing(false);
    showInEditor();
    updateCover();
}

// Names the editor document. A tab showing an object gets the cluster id and path, such as
// "yaml-res-<ID>/api/v1/namespaces/default/pods/web", so equal paths in two clusters stay apart. A
// tab without a path is told apart by its own id, and all other cases share "drawer-yaml".
QString K8sYamlPanel::documentId(bool tab, const QUuid &clusterId, const QString &path, const QUuid &tabId)
{
    if (tab && !path.isEmpty())
        return u"yaml-res-"_s + clusterId.toString(QUuid::WithoutBraces).toUpper() + path;
    if (tab && !tabId.isNull())
        return u"yaml-create-"_s + tabId.toString(QUuid::WithoutBraces).toUpper();
    return u"drawer-yaml"_s;
}

// Hands the editor the text that belongs to the current mode, so m_editing and the two texts must
// be up to date before the call.
void K8sYamlPanel::showInEditor()
{
    m_editor->setDocument({m_editing ? m_editedText : m_loadedText, EditorLanguage::yaml, m_editing,
                           u"obre-monaco://"_s + m_documentId});
}

// An empty function takes the button away again. The divider stays while either of the two
// handlers is set, and both setters work it out anew, so they can be called in any order.
void K8sYamlPanel::setClose(std::function<void()> close)
{
    m_closeHandler = std::move(close);
    m_tabDivider->setVisible(m_openInTabHandler || m_closeHandler);
    m_close->setVisible(bool(m_closeHandler));
}

// Returns the panel to the hint page. The path, both texts and the error all have to go, since
// updateCover() shows the hint only when none of them is left. The cluster id, cache, action
// service and client source stay for the next object.
void K8sYamlPanel::clear()
{
    m_client = nullptr;
    m_object = {};
    m_create = false;
    startAnotherObject();
    m_loadedText.clear();
    m_editedText.clear();
    m_error.clear();
    m_title->setFullText({});
    setStatus({}, false);
    setLoading(false);
    m_editing = false;
    setEditing(false);
}

// Asks the editor for its present text, which can be newer than the last contentChanged. A failed
// or empty answer is replaced by fallback(), which is run when the answer comes, not when the
// question is put. If the panel is gone or its generation has moved on, neither function runs;
// both may therefore use the panel's members freely.
void K8sYamlPanel::withLiveText(std::function<QString()> fallback, std::function<void(const QString &)> then)
{
    QPointer<K8sYamlPanel> self = this;
    const quint64 generation = m_generation;
    m_editor->currentText([self, generation, fallback = std::move(fallback),
                           then = std::move(then)](const EditorTextResult &live) {
        if (!self || generation != self->m_generation)
            return;
        const QString text = live && !live->isEmpty() ? *live : fallback();
        then(text);
    });
}

// Counts line breaks plus one, so a final line break adds a line: "a\nb" gives "2 lines" and
// "a\nb\n" gives "3 lines". Empty text gives an empty label.
QString K8sYamlPanel::lineCountText(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QString::number(text.count(u'\n') + 1) + u" lines"_s;
}

// Null is allowed and means that every showing asks the cluster.
void K8sYamlPanel::setDocumentCache(YAMLDocumentCache *cache)
{
    m_cache = cache;
}

void K8sYamlPanel::setOpenInTab(std::function<void(const K8sWrite &object, const QString &text)> open)
{
    m_openInTabHandler = std::move(open);
    m_tabDivider->setVisible(m_openInTabHandler || m_closeHandler);
    m_openInTab->setVisible(bool(m_openInTabHandler));
}

// Calling it with the mode already set keeps the working copy and only refreshes the buttons, the
// editor and the cover; showText() relies on this. m_create has to be set before, as the Close
// tooltip and the state of Apply depend on it.
void K8sYamlPanel::setEditing(bool editing)
{
    // Entering starts from the loaded text; leaving throws the working copy away.
    if (editing != m_editing)
        m_editedText = m_loadedText;
    m_editing = editing;
    m_apply->setVisible(editing);
    updateApplyEnabled();
    m_edit->setText(editing ? u"Cancel"_s : u"Edit"_s);
    m_edit->setIcon(Symbols::icon(editing ? u"xmark"_s : u"pencil"_s, editing ? cancelRed : toolGrey));
    m_edit->setStyleSheet(toolButtonStyle(editing ? cancelRed : toolGrey, 500));
    m_close->setToolTip(m_create ? u"Cancel"_s : u"Close YAML panel"_s);
    showInEditor();
    updateCover();
}

// With "a: 1" loaded, typing "a: 2" turns Apply on and typing "a: 1" again turns it off.
// m_applying keeps it off for a while after m_busy has ended, until the timer in finishApply()
// runs.
void K8sYamlPanel::updateApplyEnabled()
{
    // Nothing to replace until the working copy differs; a new object's template may go as it is.
    m_apply->setEnabled(!m_busy && !m_applying
                        && (m_create || (!m_loadedText.isEmpty() && m_editedText != m_loadedText)));
}

void K8sYamlPanel::updateApplyLabel()
{
    if (m_create) {
        m_apply->setText(m_applying ? u"Creating…"_s : u"Create"_s);
        m_apply->setIcon(Symbols::icon(u"plus.circle"_s, applyGreen));
    } else {
        m_apply->setText(m_applying ? u"Applying…"_s : u"Apply"_s);
        m_apply->setIcon(Symbols::icon(u"checkmark"_s, applyGreen));
    }
}

// Copies the panel's own copy of the text, as of the last contentChanged, without waiting for the
// editor.
void K8sYamlPanel::copyYAML()
{
    QGuiApplication::clipboard()->setText(m_editing ? m_editedText : m_loadedText);
}

// Sets m_busy and drives the reload arrow. Apply is not refreshed here: the callers do that when
// the load ends, and apply() itself turns away a press during a load.
void K8sYamlPanel::setLoading(bool loading)
{
    m_busy = loading;
    if (loading) {
        // Ends a settling turn that may still run from the last load; its grey frames would
        // otherwise mix with the amber ones.
        m_settle->jumpTo(0.0);
        m_turn->start();
    } else if (m_turn->state() == QAbstractAnimation::Running) {
        // The settling turn starts where the loop stood: a load that ends at 270 degrees jumps
        // m_settle to 270, draws the arrow there in grey and eases it back to 0.
        const double angle = m_turn->currentValue().toDouble();
        m_turn->stop();
        m_settle->jumpTo(angle);
        showReloadIcon(angle, toolGrey);
        m_settle->setTarget(0.0);
    }
    updateCover();
}

// Upright, the icon is used as it is. At another angle a 20 by 20 picture of it is turned about
// its centre: the origin moves to the middle, the painter rotates, and the picture is drawn from
// minus half its size.
void K8sYamlPanel::showReloadIcon(double angle, const QColor &colour)
{
    if (angle == 0.0) {
        m_reload->setIcon(Symbols::icon(u"arrow.clockwise"_s, colour));
        return;
    }
    const QPixmap still = Symbols::icon(u"arrow.clockwise"_s, colour).pixmap(20, 20);
    QPixmap turned(still.size());
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(still.width() / 2.0, still.height() / 2.0);
    painter.rotate(angle);
    painter.drawPixmap(-still.width() / 2, -still.height() / 2, still);
    painter.end();
    m_reload->setIcon(QIcon(turned));
}

// Chooses the page from the text of the current mode. Text on screen always wins over a cover, so
// a failed reload leaves the editor in place. An empty text without an error also stays in the
// editor when the panel is idle and has an object or creates one, so a user who deletes everything
// can go on typing.
void K8sYamlPanel::updateCover()
{
    const bool nothingShown = (m_editing ? m_editedText : m_loadedText).isEmpty();
    // Without an object there is nothing to act on: the hint stands in for the toolbar too.
    const bool noObject = nothingShown && !m_busy && !m_create && m_object.path.isEmpty() && m_error.isEmpty();
    m_toolbar->setVisible(!noObject);
    if (noObject)
        m_content->setCurrentIndex(3);
    else if (nothingShown && m_busy && m_error.isEmpty())
        m_content->setCurrentIndex(1);
    else if (nothingShown && !m_error.isEmpty())
        m_content->setCurrentIndex(2);
    else
        m_content->setCurrentIndex(0);
    m_coverError->setText(m_error);
    m_lines->setText(lineCountText(m_loadedText));
    m_lines->setVisible(!m_loadedText.isEmpty());
}

// Both texts become the same, so in edit mode a finished reload replaces the working copy. Apply
// then stays off until the next change, except for a new object.
void K8sYamlPanel::showLoaded(const QString &text)
{
    m_loadedText = text;
    m_editedText = text;
    showInEditor();
    updateApplyEnabled();
    m_error.clear();
    setStatus({}, false);
    updateCover();
}

// Call it before show(): the cluster id is part of the cache key looked up there. With a null
// service an edited object is sent through the API client instead, and a new one is not sent at
// all.
void K8sYamlPanel::setActions(KubernetesActionService *actions, const QUuid &clusterId)
{
    m_actions = actions;
    m_clusterId = clusterId;
}

// The source is asked on reload, on retry and before a replace, and its answer takes the place of
// the client given to show() or showText(). Without a source that first client stays in use.
void K8sYamlPanel::setClientSource(std::function<KubernetesAPIClient *()> source)
{
    m_clientSource = std::move(source);
}

// Does nothing while a load or apply runs, and nothing for a new object, which has no text in the
// cluster to fetch. The raised generation also drops an answer the editor still owes to an earlier
// question.
void K8sYamlPanel::reload()
{
    if (m_busy || m_create || m_object.path.isEmpty())
        return;
    if (m_clientSource)
        m_client = m_clientSource();
    // The kept text goes even when the cluster cannot be asked: the next showing fetches it.
    if (m_cache)
        m_cache->invalidate(m_clusterId, m_object.path);
    if (!m_client) {
        m_error = QStringLiteral("No connection");
        const bool shown = !(m_editing ? m_editedText : m_loadedText).isEmpty();
        setStatus(shown ? u"Reload failed: "_s + m_error : m_error, true);
        updateCover();
        return;
    }
    load(++m_generation);
}

// Shows text the caller already has, without asking the cluster or the cache. It counts as loaded,
// so for an existing object Apply waits for a change, while a new object starts in edit mode.
void K8sYamlPanel::showText(KubernetesAPIClient *client, const K8sWrite &object, const QString &text, bool create,
                            bool isProduction)
{
    m_client = client;
    m_object = object;
    m_production = isProduction;
    m_create = create;
    startAnotherObject();
    m_title->setFullText(panelTitle(object.kind, object.name, create));
    updateApplyLabel();
    // Set ahead of showLoaded() so that the editor gets the right mode with the text, and so that
    // setEditing() below sees no change of mode.
    m_editing = create;
    showLoaded(text);
    setEditing(create);
}

// Cuts the panel loose from whatever the last object had under way. Callers set m_create first,
// since the Apply label is rebuilt here.
void K8sYamlPanel::startAnotherObject()
{
    // The previous object's load or apply may still be under way: its result is dropped when it
    // comes, so nothing of it may hold this object's buttons or show its toast here.
    ++m_generation;
    // A reload moves m_generation as well, but not this number. The timer in finishApply()
    // compares this one, so a reload within its three seconds does not stop it from clearing
    // m_applying.
    ++m_objectSerial;
    m_applyAskedAt.reset();
    m_busy = false;
    m_applying = false;
    // A dropped load never reaches its setLoading(false), so the turning arrow has to be stopped
    // here.
    m_turn->stop();
    m_settle->jumpTo(0.0);
    showReloadIcon(0.0, toolGrey);
    hideToast();
    updateApplyLabel();
}

// Gives "Create Resource · Pod" for a new object, whose name is left out because the user may
// still change it, and "Pod · web" for an existing one.
QString K8sYamlPanel::panelTitle(const QString &kind, const QString &name, bool create)
{
    return create ? u"Create Resource \u00B7 "_s + kind : kind + u" \u00B7 "_s + name;
}

void K8sYamlPanel::setTitleVisible(bool visible)
{
    m_title->setVisible(visible);
}

// Text found in the cache is shown at once and no request is made, so it also works without a
// client. Otherwise the object is loaded under the generation that startAnotherObject() has just
// raised.
void K8sYamlPanel::show(KubernetesAPIClient *client, const K8sWrite &object, bool isProduction)
{
    m_client = client;
    m_object = object;
    m_production = isProduction;
    m_create = false;
    startAnotherObject();
    m_title->setFullText(panelTitle(object.kind, object.name, false));
    m_editing = false;
    // The last object's text goes at once, the loading cover taking its place: left under this
    // object's title, an Edit and Apply would send it to this object's path.
    m_loadedText.clear();
    m_editedText.clear();
    setEditing(false);
    m_apply->setEnabled(false);
    m_error.clear();
    if (m_cache) {
        if (const std::optional<QString> kept = m_cache->document(m_clusterId, object.path)) {
            showLoaded(*kept);
            return;
        }
    }
    if (!client) {
        m_error = QStringLiteral("No connection");
        setStatus(m_error, true);
        updateCover();
        return;
    }
    load(m_generation);
}

// Needs a client; the callers check for one. Text already shown stays while the request runs and
// also when it fails, in which case the status line tells the error. With nothing shown, the error
// cover tells it instead.
QCoro::Task<> K8sYamlPanel::load(quint64 generation)
{
    QPointer<K8sYamlPanel> self = this;
    m_error.clear();
    hideToast();
    setLoading(true);
    // The turning reload icon tells of the load; text already shown stays as it is.
    setStatus({}, false);
    // Path and cluster are copied before the wait. setActions() can change the cluster without
    // raising the generation, and the answer must be stored under the cluster that was asked.
    const QString path = m_object.path;
    const QUuid clusterId = m_clusterId;
    auto text = co_await m_client->getYAML(path);
    // The pointer is tested first, because m_generation may not be read once the panel has been
    // destroyed.
    if (!self || generation != m_generation)
        co_return;
    setLoading(false);
    if (!text) {
        // What is on screen stays: it may hold the user's edits.
        const bool reloading = !(m_editing ? m_editedText : m_loadedText).isEmpty();
        m_error = text.error().description();
        // With nothing shown, the cover tells it.
        setStatus(reloading ? u"Reload failed: "_s + m_error : QString(), true);
        updateApplyEnabled();
        updateCover();
        co_return;
    }
    if (m_cache)
        m_cache->store(*text, clusterId, path);
    showLoaded(*text);
    emit loaded();
}

// Takes the live text from the editor, then hands it to applyText().
void K8sYamlPanel::apply()
{
    // A second press before the editor has answered finds its generation already noted and is
    // ignored. If a reload raises the generation meanwhile, the answer is dropped, but the old
    // mark no longer matches either, so Apply is not blocked.
    if (m_busy || m_applyAskedAt == m_generation)
        return;
    m_applyAskedAt = m_generation;
    withLiveText([this] { return m_editedText; },
                 [this](const QString &text) {
                     m_applyAskedAt.reset();
                     m_editedText = text;
                     applyText(text);
                 });
}

// Picks the way to the cluster: the action service if there is one, else a direct write, which for
// a production cluster first asks for the typed word PROD.
void K8sYamlPanel::applyText(const QString &text)
{
    if (m_busy)
        return;
    // A create goes through kubectl, which the service refuses itself when disconnected.
    if (m_create && m_actions) {
        applyThroughActions(text, m_generation);
        return;
    }
    // The connection may have gone since the text was shown: without one nothing is sent,
    // shown or recorded.
    if (m_clientSource)
        m_client = m_clientSource();
    // A new object has no direct way: without the action service it ends here.
    if (!m_client || m_create)
        return;
    if (m_actions) {
        applyThroughActions(text, m_generation);
        return;
    }
    QByteArray body = text.toUtf8();
    const quint64 generation = m_generation;
    auto run = [this, body, generation] { write(body, generation); };
    if (!m_production) {
        run();
        return;
    }
    QPointer<K8sYamlPanel> self = this;
    m_confirm(QStringLiteral("Apply to a production cluster?"),
              QStringLiteral("You are about to replace %1 \"%2\" on a PROD cluster.").arg(m_object.kind, m_object.name),
              QStringLiteral("PROD"), [self, run] {
                  if (self)
                      run();
              });
}

// Replaces the object directly through the API client. The busy flags are set by hand rather than
// with setLoading(), so the reload arrow does not turn for an apply.
QCoro::Task<> K8sYamlPanel::write(QByteArray body, quint64 generation)
{
    QPointer<K8sYamlPanel> self = this;
    // The confirmation can be answered after clear() has dropped the client; nothing is sent then.
    if (!m_client)
        co_return;
    m_busy = true;
    m_applying = true;
    updateApplyLabel();
    m_apply->setEnabled(false);
    auto result = co_await m_client->putYAML(m_object, std::move(body));
    if (!self || generation != m_generation)
        co_return;
    if (result) {
        m_loadedText = QString::fromUtf8(body);
        // The cluster may fill in or change fields of what it was sent, so the kept text is
        // dropped and the next showing fetches the object anew.
        if (m_cache)
            m_cache->invalidate(m_clusterId, m_object.path);
    }
    // A replaced object is shown as it now stands, out of edit mode.
    if (result)
        setEditing(false);
    finishApply(result ? std::expected<QString, QString>(u"Applied successfully"_s)
                       : std::expected<QString, QString>(std::unexpect, result.error().description()));
}

// Sends the text through the action service, along with the text it was based on, which is empty
// for a new object. A failure leaves edit mode and the working copy as they are, so the user can
// correct the text and try again.
QCoro::Task<> K8sYamlPanel::applyThroughActions(QString text, quint64 generation)
{
    QPointer<K8sYamlPanel> self = this;
    m_busy = true;
    m_applying = true;
    updateApplyLabel();
    m_apply->setEnabled(false);
    const QPointer<KubernetesActionService> actions = m_actions;
    QCoro::Task<K8sYamlApplyResult> applying =
        actions->applyYAML({m_clusterId, m_object, m_create ? QString() : m_loadedText, text, m_create});
    const K8sYamlApplyResult result = co_await applying;
    if (!self || generation != m_generation)
        co_return;
    if (result) {
        // Has to come before setEditing(false), which copies the loaded text over the working copy
        // and shows it; the old text would come back otherwise.
        m_loadedText = text;
        if (m_cache && !m_object.path.isEmpty())
            m_cache->invalidate(m_clusterId, m_object.path);
        // A created object's text stays in edit mode under Create: the next press applies it
        // through kubectl again, whatever name the user gives it meanwhile. A replaced object
        // is shown as it now stands, out of edit mode.
        if (!m_create)
            setEditing(false);
    }
    finishApply(result ? std::expected<QString, QString>(*result)
                       : std::expected<QString, QString>(std::unexpect, result.error().description()));
}

// Ends both kinds of apply: shows the outcome as a toast and emits applied with whether it
// succeeded.
void K8sYamlPanel::finishApply(const std::expected<QString, QString> &outcome)
{
    // Reloading is possible again at once, while m_applying stays set and holds Apply back until
    // the timer below.
    m_busy = false;
    updateApplyEnabled();
    const QString status = outcome ? u"✓ "_s + *outcome : u"✗ "_s + outcome.error();
    setStatus({}, false);
    QFont toastFont = m_toast->font();
    // The font is set on the label itself and not in the style sheet, so that the metrics used for
    // cutting and sizing match what is drawn.
    toastFont.setPixelSize(10);
    toastFont.setWeight(QFont::DemiBold);
    m_toast->setFont(toastFont);
    const QFontMetrics metrics(toastFont);
    // Cut to the editor's width while it is on screen; the tooltip holds the whole text.
    const int room = m_editor->isVisible() ? std::max(60, m_editor->width() - 40) : QWIDGETSIZE_MAX;
    m_toast->setText(metrics.elidedText(status, Qt::ElideRight, room));
    m_toast->setToolTip(status);
    m_toast->setStyleSheet(u"QLabel#yamlApplyToast { color: %1; padding: 5px 10px; background: rgba(0, 0, 0, 178);"
                           " border-radius: 6px; }"_s
                               .arg(status.startsWith(u"✓"_s) ? u"#34C759"_s : u"#F87171"_s));
    // Follows the padding in the style sheet: 10 on the left and right and 5 above and below, with
    // 2 to spare in width. A text 120 wide gives a toast 142 wide.
    m_toast->resize(metrics.horizontalAdvance(m_toast->text()) + 20 + 2, metrics.height() + 10);
    m_toast->move(10, 10);
    // The toast comes and goes in a fade.
    const bool arriving = m_toast->isHidden();
    m_toast->show();
    m_toast->raise();
    if (arriving)
        fadeIn(m_toast, toastFade);
    updateCover();
    // The toast goes after a while unless something newer replaced it; only then may the
    // next apply start.
    QTimer::singleShot(3000, this, [this, shown = m_toast->text(), object = m_objectSerial] {
        // Another object shown meanwhile has its own Apply.
        if (object != m_objectSerial)
            return;
        // Compares the text as cut, the way it was captured when the timer was set.
        if (m_toast->text() == shown)
            hideToast();
        m_applying = false;
        updateApplyLabel();
        updateApplyEnabled();
    });
    emit applied(bool(outcome));
}

void K8sYamlPanel::hideToast()
{
    // isHidden() rather than isVisible(): a toast in a panel that is itself off screen is not
    // visible but still has to be put away.
    if (m_toast->isHidden())
        return;
    fadeOut(m_toast, toastFade);
    m_toast->hide();
}

void K8sYamlPanel::setStatus(const QString &text, bool isError)
{
    m_status->setText(text);
    m_status->setToolTip(text);
    m_status->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(isError ? u"#F87171" : u"#A0A0A0"));
}

} // namespace obre

#include "moc_K8sYamlPanel.cpp"
