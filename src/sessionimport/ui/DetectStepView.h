#pragma once

#include "sessionimport/ui/ImportWizardParts.h"

#include <QSet>
#include <QUuid>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace obre {

class SSHImageImportState;

// The second step of the screenshot import: recognition under way, why it failed, or the
// host names it found, edited in place, removed or added to by hand.
class DetectStepView : public QWidget {
    Q_OBJECT
public:
    explicit DetectStepView(SSHImageImportState &state, QWidget *parent = nullptr);

    QLineEdit *newHostField() const { return m_newHost; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }
    // "Reading the text… 42 %" while recognition runs.
    QString progressText() const;
    QString titleText() const;
    // The row of an entry: its Edit/Done and remove buttons, its field while edited.
    QWidget *rowOf(const QUuid &id) const;
    void toggleEditing(const QUuid &id);
    void submitNewHost();

private:
    void refresh();
    void rebuildRows();
    void growRows();

    SSHImageImportState &m_state;
    QUuid m_editingId;
    QLabel *m_title;
    QLabel *m_duplicates = nullptr;
    QLabel *m_noise = nullptr;
    QWidget *m_duplicatesCounter = nullptr;
    QWidget *m_noiseCounter = nullptr;
    QLabel *m_hint;
    QWidget *m_chip;
    QLabel *m_chipText;
    QStackedLayout *m_content;
    QWidget *m_processing;
    QProgressBar *m_progress;
    QLabel *m_phase;
    QPushButton *m_cancel;
    QWidget *m_failure;
    QLabel *m_failureText;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QLineEdit *m_newHost;
    QPushButton *m_add;
    QList<QWidget *> m_rowWidgets; // the rows made so far, from the first
    // Rows are made as the list scrolls to them, this many at a time.
    qsizetype m_wantedRows = importParts::rowBatch;
    QSet<QUuid> m_listedIds; // the entries at the last rebuild, made into rows or not
    QWidget *m_unbuiltRows = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace obre
