#pragma once

#include <QStyledItemDelegate>
#include <QHash>
#include <QUuid>

#include <optional>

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
    // A row whose line has an editor under it, `height` high (it changes as the editor opens
    // or folds; the row may already be drawn as closed); none without a height.
    void setEditorHeight(const QUuid &id, std::optional<int> height)
    {
        if (height)
            m_editorHeights.insert(id, *height);
        else
            m_editorHeights.remove(id);
    }
    void clearEditorHeights() { m_editorHeights.clear(); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The Edit (or Done) button in a row's rectangle: its label in `font`, padded, centred in
    // the row line's last column.
    static QRect editButtonRect(const QRect &row, const QString &label, const QFont &font);

signals:
    void editClicked(const QUuid &id);

private:
    const SSHImportState &m_state;
    QUuid m_editing;
    QHash<QUuid, int> m_editorHeights;
};

} // namespace obre
