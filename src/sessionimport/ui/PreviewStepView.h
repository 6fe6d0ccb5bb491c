#pragma once

#include "model/Session.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QListView;

namespace obre {

class ElidedLabel;
class RevealArea;

class SSHImportState;
class ImportRowDelegate;
class ImportRowEditor;
class ImportRowsModel;

// The fourth step: every row with its checks, the counts, the duplicate choice and an
// editor that opens under one row at a time.
class PreviewStepView : public QWidget {
    Q_OBJECT
public:
    using Sessions = std::function<QList<Session>()>;
    PreviewStepView(SSHImportState &state, Sessions sessions, QWidget *parent = nullptr);

    // Opens the row's editor, closing any other; the open row's id closes it.
    void toggleEditor(const QUuid &id);
    QUuid editingId() const { return m_editing; }
    QListView *list() const { return m_list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    int rowIndex(const QUuid &id) const;

    SSHImportState &m_state;
    Sessions m_sessions;
    QUuid m_editing;
    QLabel *m_total;
    QLabel *m_valid;
    QLabel *m_errors;
    QLabel *m_duplicates;
    QLabel *m_willImport;
    QComboBox *m_duplicateMode;
    ElidedLabel *m_duplicateText;
    QListView *m_list;
    ImportRowsModel *m_model;
    ImportRowDelegate *m_delegate;
    void removeEditor(const QUuid &id);
    void followEditorAreas();

    // Each row's editor while it opens, shows or folds away.
    QHash<QUuid, RevealArea *> m_editorAreas;
    QList<QUuid> m_shownIds;
};

} // namespace obre
