#include "files/editor/ui/EditorHostView.h"

#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/editor/ui/MonacoHost.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>

namespace obre {

EditorHostView::EditorHostView(std::shared_ptr<MonacoHost> host, QWidget *parent)
    : QWidget(parent)
    , m_host(std::move(host))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_host.get(), &MonacoHost::pageReloaded, this, [this] {
        if (m_host->webView() && m_host->webView()->parentWidget() == this)
            sync();
    });
    mount();
}

EditorHostView::~EditorHostView()
{
    // The page stays with its host, not with this view.
    if (EditorWebView *page = m_host->webView(); page && page->parentWidget() == this) {
        page->hide();
        page->setParent(nullptr);
    }
}

void EditorHostView::mount()
{
    EditorWebView *page = m_host->webView();
    if (!page || page->parentWidget() == this)
        return;
    layout()->addWidget(page);
    page->show();
    setFocusProxy(page);
}

void EditorHostView::setDocument(const EditorDocument &document)
{
    m_document = document;
    m_hasDocument = true;
    mount();
    sync();
}

// Nothing goes to the page before the host view says what to show: a page borrowed from
// another view keeps its document until then.
void EditorHostView::sync()
{
    if (!m_hasDocument)
        return;
    m_host->engine().setTheme(EditorTheme::dark());
    QPointer<EditorHostView> self(this);
    m_host->engine().setSelectionHandler([self](const EditorEvent::SelectionChanged &selection) {
        if (!self)
            return;
        self->m_selectionLength = qsizetype(selection.selectionLength);
        emit self->selectionChanged();
    });
    m_host->engine().setInteractionHandlers(
        [self](const EditorEvent::ContextMenuRequested &request) {
            if (self)
                self->showContextMenu(request);
        },
        [self](bool held) {
            if (self && self->m_host->webView())
                self->m_host->webView()->setHoldsEscape(held);
        });
    m_host->engine().update(
        m_document, &m_controller,
        [self](const QString &text) {
            if (!self)
                return;
            self->m_document.text = text;
            emit self->contentChanged(text);
        },
        [self] {
            if (self)
                emit self->ready();
        });
}

void EditorHostView::catchUpWithPage(std::function<void()> then)
{
    QPointer<EditorHostView> self(this);
    currentText([self, then = std::move(then)](const EditorTextResult &current) {
        if (self && current && *current != self->m_document.text) {
            self->m_document.text = *current;
            emit self->contentChanged(*current);
        }
        then();
    });
}

QMenu *EditorHostView::makeContextMenu(EditorMenuState state)
{
    state.canSave = bool(onSave);
    auto *menu = new QMenu(this);
    for (const EditorMenuEntry &entry : editorContextMenu(state)) {
        if (!entry.command) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(entry.title);
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this, [this, command = *entry.command] { runMenuCommand(command); });
    }
    return menu;
}

void EditorHostView::runMenuCommand(EditorMenuCommand command)
{
    using C = EditorMenuCommand;
    using A = EditorCommand::EditAction;
    EditorWebView *view = m_host->webView();
    switch (command) {
    case C::undo:
        m_host->engine().edit(A::undo);
        return;
    case C::redo:
        m_host->engine().edit(A::redo);
        return;
    case C::selectAll:
        m_host->engine().edit(A::selectAll);
        return;
    case C::cut:
    case C::copy:
    case C::paste:
        // The browser's own commands: a page's script may not reach the clipboard.
        if (view) {
            view->setFocus();
            view->page()->triggerAction(command == C::cut    ? QWebEnginePage::Cut
                                        : command == C::copy ? QWebEnginePage::Copy
                                                             : QWebEnginePage::Paste);
        }
        return;
    case C::save:
        // Copied: saving may change what the host sets here.
        if (const std::function<void()> save = onSave)
            save();
        return;
    }
}

void EditorHostView::showContextMenu(const EditorEvent::ContextMenuRequested &request)
{
    EditorWebView *view = m_host->webView();
    if (!view || view->parentWidget() != this)
        return;
    if (m_menu)
        m_menu->close();
    m_menu = makeContextMenu({request.hasSelection, request.canUndo, request.canRedo, request.editable, false});
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    const double zoom = view->page()->zoomFactor();
    m_menu->popup(view->mapToGlobal(QPoint(qRound(request.x * zoom), qRound(request.y * zoom))));
}

void EditorHostView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        sync();
}

// Another view with the same key may have borrowed the page meanwhile.
void EditorHostView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    mount();
    sync();
}

PersistentMonacoView::PersistentMonacoView(const QString &hostKey, MonacoHostStore &store, QWidget *parent)
    : EditorHostView(MonacoHost::forKey(store, hostKey), parent)
{
}

// Its page comes back after its process dies, as a kept page does, rather than staying blank
// until the view is made again: the view still holds the edited text (a remote file's, a
// release's values), and a blank page would hide what Save would write and take away the
// means to go on editing it.
OBRECodeEditor::OBRECodeEditor(QWidget *parent)
    : EditorHostView(std::make_shared<MonacoHost>(QString()), parent)
{
}

} // namespace obre

#include "moc_EditorHostView.cpp"
