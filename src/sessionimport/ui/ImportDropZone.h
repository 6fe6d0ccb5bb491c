#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace obre {

class SSHImportState;

// The dashed area a CSV file or text is dropped on; it shows what is loaded.
class ImportDropZone : public QWidget {
    Q_OBJECT
public:
    ImportDropZone(SSHImportState &state, QWidget *parent = nullptr);
    QPushButton *browseButton() const { return m_browse; }
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    SSHImportState &m_state;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_detail;
    QPushButton *m_browse;
};

} // namespace obre
