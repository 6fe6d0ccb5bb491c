#pragma once

#include "model/Session.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace obre {

class SSHImageImportState;
struct ImportPreviewRow;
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

private:
    void refresh();
    void rebuildRows();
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
    QList<QWidget *> m_rowWidgets;
};

} // namespace obre
