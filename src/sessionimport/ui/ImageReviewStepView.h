#pragma once

#include "model/Session.h"
#include "sessionimport/ImportRows.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace obre {

class SSHImageImportState;
class RevealArea;

// The fourth step of the screenshot import: the counts, one line per row with its status
// and messages, and an editor under the row being corrected. Host, port and user name are
// checked again as they are typed; name, environment and subgroup are stored as they are.
class ImageReviewStepView : public QWidget {
    Q_OBJECT
public:
    ImageReviewStepView(SSHImageImportState &state, std::function<QList<Session>()> sessions, QWidget *parent = nullptr);

    void toggleEditing(const QUuid &id);
    QWidget *rowOf(const QUuid &id) const;
    // "Total", "Valid", "Errors", "Dupl." as shown.
    QList<qsizetype> counts() const;

    // Rows are made in batches of this many as the list scrolls towards its end.

private:
    void refresh();
    void rebuildRows();
    void growRows();
    void replaceLine(qsizetype index, const ImportPreviewRow &row, bool editing);
    QWidget *makeRow(const ImportPreviewRow &row, bool editing);
    QWidget *makeEditor(const ImportPreviewRow &row);
    RevealArea *editorArea(const ImportPreviewRow &row, bool open);
    void setRowEditing(const QUuid &id, bool open);
    void edit(const QUuid &id, const std::function<void(ImportPreviewRow &)> &change, bool recheck);

    SSHImageImportState &m_state;
    std::function<QList<Session>()> m_sessions;
    QUuid m_editingId;
    QList<QLabel *> m_counts;
    QVBoxLayout *m_rows;
    QScrollArea *m_scroll = nullptr;
    // Holds the place of the rows not made yet.
    QWidget *m_unbuiltRows = nullptr;
    qsizetype m_wantedRows = importParts::rowBatch;
    QList<QWidget *> m_rowWidgets;
    // Each made row as its line was last drawn: a change elsewhere leaves its line alone.
    QList<ImportPreviewRow> m_drawnRows;
};

} // namespace obre
