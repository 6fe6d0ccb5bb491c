#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace obre {

class EditorClipboardController;
class EditorHostView;
class MotionValue;

// A remote text file open in the code editor over the browser: a header bar (title, the
// modified marker, Copy All, the file name, Save and Exit) above the editor. It edits in
// memory only; saving hands the whole text to the browser, which reports back. Leaving with
// unsaved changes asks first, and "Save & Exit" leaves only once the save succeeded.
// The text is edited in the same code editor as the other files of the window, rather than in a
// plain text view: one editor with its find bar, colours and large-file handling everywhere, so
// the font, wrapping and background are the code editor's own.
class RemoteFileEditorView : public QWidget {
    Q_OBJECT
public:
    enum class UnsavedAnswer { saveAndExit, discard, cancel };

    // `sudoMode`: the file was read through sudo and is saved the same way (a badge says so).
    RemoteFileEditorView(QString fileName, QString filePath, QString content, bool sudoMode = false,
                         QWidget *parent = nullptr);

    // Writes the text back; the browser calls saveFinished() with the outcome.
    std::function<void(const QString &text)> onSave;
    std::function<void()> onClose;
    // The "Unsaved Changes" question; a message box by default.
    std::function<UnsavedAnswer(QWidget *parent, const QString &fileName)> askUnsaved;

    QString fileName() const { return m_fileName; }
    QString filePath() const { return m_filePath; }
    bool isSudoMode() const { return m_sudoMode; }
    QString editedText() const { return m_editedText; }
    bool isChanged() const { return m_editedText != m_originalContent; }
    // Also while it first asks the page for the text it holds.
    bool isSaving() const { return m_saving || m_asking; }
    EditorHostView *editor() const { return m_editor; }
    EditorClipboardController *clipboard() const { return m_clipboard; }
    // How far the copy button has turned to its "Copied" look (0 … 1).
    const MotionValue &copyFeedback() const { return *m_copyFeedback; }

    // The user's edit (the editor's own signal lands here).
    void setEditedText(const QString &text);
    void save();
    // Exit: at once when unchanged, else after the question.
    void requestExit();
    // A successful save becomes the new baseline; after "Save & Exit" it closes the editor.
    void saveFinished(bool saved);
    void copyAll();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void paintCopyButton();
    void catchUpWithPage(std::function<void()> then);
    void decideExit();
    bool m_sudoMode = false;
    // Narrower than the whole header: the buttons go without their key hints.
    bool m_compactHeader = false;
    int m_fullHeaderWidth = 0;

    QString m_fileName;
    QString m_filePath;
    QString m_originalContent;
    QString m_editedText;
    QString m_savingText;
    // The text the page last told of; the page may hold newer keystrokes.
    QString m_pageText;
    bool m_saving = false;
    bool m_asking = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_exitAfterSave = false;
    EditorHostView *m_editor = nullptr;
    QLabel *m_modified = nullptr;
    QToolButton *m_copyButton = nullptr;
    QToolButton *m_saveButton = nullptr;
    QToolButton *m_exitButton = nullptr;
    EditorClipboardController *m_clipboard = nullptr;
    MotionValue *m_copyFeedback = nullptr;
};

} // namespace obre
