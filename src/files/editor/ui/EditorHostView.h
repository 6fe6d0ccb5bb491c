#pragma once

#include "files/editor/EditorContextMenu.h"
#include "files/editor/EditorText.h"
#include "files/editor/MonacoSyncEngine.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;

namespace obre {

class MonacoHost;
class MonacoHostStore;

// A code editor in a widget: give it the document to show, hear the user's edits, ask it
// for the current text. It sends the page only what changed.
class EditorHostView : public QWidget {
    Q_OBJECT
public:
    ~EditorHostView() override;

    // Shows the document; sends nothing when nothing changed.
    void setDocument(const EditorDocument &document);
    const EditorDocument &document() const { return m_document; }
    // The page's current text, or why there is none (never the empty text in its place).
    void currentText(EditorTextCompletion completion) const { m_controller.currentText(std::move(completion)); }
    // The page tells of an edit a moment after it is made. Before an action that works from
    // the text, this brings in what the page holds and has not told of yet (contentChanged
    // comes first when there is any), then runs `then`, exactly once, also when the page does
    // not answer or the view has gone meanwhile (what `then` touches is the caller's to guard).
    void catchUpWithPage(std::function<void()> then);
    MonacoHost &host() const { return *m_host; }
    // The length of the page's selection in UTF-16 units, 0 without one.
    qsizetype selectionLength() const { return m_selectionLength; }

    // Set by the host while it can save; the right-click menu then ends with "Save", which
    // runs it.
    std::function<void()> onSave;
    // The right-click menu for the page's state at the click (made afresh for every click; the
    // caller owns it).
    QMenu *makeContextMenu(EditorMenuState state);
    void runMenuCommand(EditorMenuCommand command);
    // The standard editing actions, as the Edit menu sends them to the focused view.
    Q_INVOKABLE void cut() { runMenuCommand(EditorMenuCommand::cut); }
    Q_INVOKABLE void copy() { runMenuCommand(EditorMenuCommand::copy); }
    Q_INVOKABLE void paste() { runMenuCommand(EditorMenuCommand::paste); }
    Q_INVOKABLE void selectAll() { runMenuCommand(EditorMenuCommand::selectAll); }

signals:
    // The user's edit made the text this.
    void contentChanged(const QString &text);
    // The page is ready (again, after a reload).
    void ready();
    // The page's selection moved (see selectionLength()).
    void selectionChanged();

protected:
    EditorHostView(std::shared_ptr<MonacoHost> host, QWidget *parent);
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void mount();
    void sync();
    void showContextMenu(const EditorEvent::ContextMenuRequested &request);

    std::shared_ptr<MonacoHost> m_host;
    EditorDocument m_document;
    bool m_hasDocument = false;
    qsizetype m_selectionLength = 0;
    QPointer<QMenu> m_menu;
    OBREEditorController m_controller;
};

// An editor whose page outlives the view: kept by the host store under its key until the
// key is released, so switching tabs keeps its state.
class PersistentMonacoView : public EditorHostView {
    Q_OBJECT
public:
    PersistentMonacoView(const QString &hostKey, MonacoHostStore &store, QWidget *parent = nullptr);
};

// An editor that lives and dies with its view.
class OBRECodeEditor : public EditorHostView {
    Q_OBJECT
public:
    explicit OBRECodeEditor(QWidget *parent = nullptr);
};

} // namespace obre
