#include "files/editor/EditorClipboardController.h"

#include "core/Diagnostics.h"

#include <QMetaMethod>

namespace obre {

qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3; // also a lone surrogate, which becomes U+FFFD
    }
    return bytes;
}

EditorClipboardController::EditorClipboardController(ClipboardWriter writer, QObject *parent)
    : QObject(parent)
    , m_writer(std::move(writer))
{
    m_feedbackReset.setSingleShot(true);
    m_feedbackReset.setInterval(std::chrono::milliseconds(1400));
    connect(&m_feedbackReset, &QTimer::timeout, this, [this] {
        m_lastCopyMode.reset();
        emit lastCopyModeChanged();
    });
}

void EditorClipboardController::attach(QObject *textView, TextAccess access, const QString &fileName)
{
    if (m_selectionObservation)
        disconnect(m_selectionObservation);
    m_textView = textView;
    m_access = std::move(access);
    m_fileName = fileName;
    setSelectionLength(textView && m_access.selectionLength ? m_access.selectionLength() : 0);
    if (!textView)
        return;
    const int signal = textView->metaObject()->indexOfSignal("selectionChanged()");
    if (signal >= 0)
        m_selectionObservation =
            connect(textView, textView->metaObject()->method(signal), this,
                    metaObject()->method(metaObject()->indexOfSlot("textViewSelectionChanged()")));
}

void EditorClipboardController::textViewSelectionChanged()
{
    // Only the attached view is observed; a view attached before has been let go.
    if (sender() != m_textView || !m_access.selectionLength)
        return;
    setSelectionLength(m_access.selectionLength());
}

void EditorClipboardController::setSelectionLength(qsizetype length)
{
    if (length == m_selectionLength)
        return;
    m_selectionLength = length;
    emit selectionLengthChanged(length);
}

bool EditorClipboardController::copyAll()
{
    if (!m_textView || !m_access.text)
        return false;
    const QString text = m_access.text();
    const qsizetype bytes = utf8Size(text);
    const QString line = QStringLiteral("mode=all bytesCopied=%1 fileName='%2'").arg(bytes).arg(m_fileName);
    if (bytes <= synchronousLimit) {
        if (m_writer)
            m_writer(text);
        diagnostic(u"editor.copy", line);
    } else {
        // The clipboard belongs to the UI thread; the write waits only for this event to end.
        QTimer::singleShot(0, this, [this, text, line] {
            if (m_writer)
                m_writer(text);
            diagnostic(u"editor.copy", line + QStringLiteral(" largeBuffer=true"));
        });
    }
    showFeedback(FileEditorToolbarAction::copyAll);
    return true;
}

void EditorClipboardController::showFeedback(FileEditorToolbarAction action)
{
    m_lastCopyMode = action;
    m_feedbackReset.start(); // a copy within the period starts it again
    emit lastCopyModeChanged();
}

} // namespace obre

#include "moc_EditorClipboardController.cpp"
