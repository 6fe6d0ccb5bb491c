#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace obre {

// The clipboard actions of a file editor's toolbar.
enum class FileEditorToolbarAction { copySelection, copyAll };

// A file editor toolbar's clipboard actions: follows the selection length of one text view,
// copies the view's whole text to the clipboard, logs each copy ("[editor.copy] …", the
// files console), and shows a short-lived copied state that the toolbar reads.
class EditorClipboardController : public QObject {
    Q_OBJECT
public:
    // Puts text on the system clipboard; called on the UI thread (the clipboard lives there).
    using ClipboardWriter = std::function<void(const QString &text)>;
    // What the controller reads of the attached text view, for as long as the view lives.
    struct TextAccess {
        std::function<QString()> text;
        std::function<qsizetype()> selectionLength; // UTF-16 units
    };

    // Texts up to this many UTF-8 bytes go to the clipboard before copyAll() returns.
    static constexpr qsizetype synchronousLimit = 65536;

    explicit EditorClipboardController(ClipboardWriter writer, QObject *parent = nullptr);

    // Binds to a text view (replacing the one before): its selectionChanged() signal, when it
    // has one, updates the selection length, and its end detaches it.
    void attach(QObject *textView, TextAccess access, const QString &fileName);

    // Copies the attached view's whole text; false when there is none (nothing happens). A
    // text over synchronousLimit bytes is put on the clipboard after the event that asked
    // returns, so a large copy never holds up the toolbar's click.
    bool copyAll();

    qsizetype selectionLength() const { return m_selectionLength; }
    // The action whose copied feedback shows; none once the feedback period is over.
    std::optional<FileEditorToolbarAction> lastCopyMode() const { return m_lastCopyMode; }
    QString fileName() const { return m_fileName; }

    // How long the copied state shows; a new copy starts it again (tests shorten it).
    void setFeedbackDuration(std::chrono::milliseconds duration) { m_feedbackReset.setInterval(duration); }
    std::chrono::milliseconds feedbackRemaining() const
    {
        return std::chrono::milliseconds(m_feedbackReset.isActive() ? m_feedbackReset.remainingTime() : 0);
    }

signals:
    void selectionLengthChanged(qsizetype length);
    void lastCopyModeChanged();

private slots:
    void textViewSelectionChanged();

private:
    void showFeedback(FileEditorToolbarAction action);
    void setSelectionLength(qsizetype length);

    ClipboardWriter m_writer;
    qsizetype m_selectionLength = 0;
    std::optional<FileEditorToolbarAction> m_lastCopyMode;
    QTimer m_feedbackReset;
    QPointer<QObject> m_textView;
    TextAccess m_access;
    QString m_fileName = QStringLiteral("(unknown)");
    QMetaObject::Connection m_selectionObservation;
};

// The number of bytes of the text in UTF-8, without making the bytes.
qsizetype utf8Size(QStringView text);

} // namespace obre
