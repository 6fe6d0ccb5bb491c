#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace obre {

class SSHImportState;
class ImportDropZone;

// The first step: the session type, and CSV text by drop, file choice or paste.
class UploadStepView : public QWidget {
    Q_OBJECT
public:
    UploadStepView(SSHImportState &state, QWidget *parent = nullptr);

    // The text on the clipboard, when it holds more than white space.
    void paste();
    void browse();
    void downloadTemplate();

private:
    void refresh();

    SSHImportState &m_state;
    QPushButton *m_ssh;
    QPushButton *m_rdp;
    ImportDropZone *m_drop;
    QWidget *m_errorBox;
    QLabel *m_errorText;
    QWidget *m_successBox;
    QLabel *m_successText;
    QLabel *m_successName;
};

} // namespace obre
