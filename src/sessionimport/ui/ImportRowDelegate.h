#pragma once

#include <QStyledItemDelegate>
#include <QUuid>

namespace obre {

class SSHImportState;

// Draws the review step's rows: the status symbol, name, host and port, user name,
// environment badge, duplicate mark and the Edit button, with the row's messages under it
// while its editor is closed. The editor of the open row sits below its line.
class ImportRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int lineHeight = 30;

    ImportRowDelegate(const SSHImportState &state, QObject *parent = nullptr);
    // The row drawn as edited ("Done", no messages).
    void setEditing(const QUuid &id) { m_editing = id; }
    // The row whose line has an editor under it, `height` high (it changes as the editor opens
    // or folds; the row may already be drawn as closed).
    void setEditorRow(const QUuid &id, int height)
    {
        m_editorRow = id;
        m_editorHeight = height;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The place of the Edit button in a row's rectangle.
    static QRect editButtonRect(const QRect &row);

signals:
    void editClicked(const QUuid &id);

private:
    const SSHImportState &m_state;
    QUuid m_editing;
    QUuid m_editorRow;
    int m_editorHeight = 0;
};

} // namespace obre
