#pragma once

#include "platform/ui/Motion.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>

class QHBoxLayout;
class QMenu;

namespace obre {

class AppState;

// One folder of the bookmarks bar: its name and session count; a click opens the folder's
// menu, a secondary click the folder actions.
class SessionBookmarkFolderMenu : public QAbstractButton {
    Q_OBJECT
public:
    SessionBookmarkFolderMenu(AppState &state, const QString &group, QWidget *parent = nullptr);
    QString group() const { return m_group; }
    // The number its badge shows: every session of the folder, whatever its subgroup.
    int count() const;
    QSize sizeHint() const override;
    // How far the hover look has come (0 … 1).
    double hoverAmount() const { return m_hover.number(); }

    // The menus as they open; the caller owns them.
    QMenu *makeFolderMenu(QWidget *parent);
    QMenu *makeContextMenu(QWidget *parent);

    // The folder actions.
    void openAllSessions();
    void addNewSession();
    void addSubgroup();
    void deleteFolder();

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QPainterPath shape() const;
    QPointer<AppState> m_state;
    QString m_group;
    bool m_hovered = false;
    MotionValue m_hover{Motion::easeOut(0.12)}; // 0 at rest, 1 hovered
};

// The strip of session folders under the toolbar, shown while its setting is on.
class SessionBookmarksBar : public QScrollArea {
    Q_OBJECT
public:
    explicit SessionBookmarksBar(AppState &state, QWidget *parent = nullptr);
    void refresh();
    QStringList groups() const { return m_groups; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QPointer<AppState> m_state;
    QStringList m_groups;
    QList<int> m_counts;
    QWidget *m_row;
    QHBoxLayout *m_layout;
};

} // namespace obre
