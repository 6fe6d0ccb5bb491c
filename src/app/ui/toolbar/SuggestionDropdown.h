#pragma once

#include "platform/ui/Motion.h"
#include "terminal/RemotePathSuggestion.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace obre {

class AddressBarModel;
class ElidedLabel;

// One completion entry: folder or document symbol, name, and the full path below it.
class SuggestionRow : public QAbstractButton {
    Q_OBJECT
public:
    // A row made selected starts lit, without the fade.
    SuggestionRow(const RemotePathSuggestion &suggestion, bool selected = false, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    const RemotePathSuggestion &suggestion() const { return m_suggestion; }
    QSize sizeHint() const override { return {460, 40}; }
    // How far hover or selection has lit the row (0 … 1), and its background now.
    double litAmount() const;
    QColor backgroundColour() const;
    // The lines as drawn at the row's width: the name over the path, or the path alone.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    RemotePathSuggestion m_suggestion;
    bool m_selected = false;
    bool m_hovered = false;
    MotionValue m_hoverMotion{Motion::easeInOut(0.08)};
    MotionValue m_selectMotion{Motion::easeInOut(0.06)};
};

// The dark panel under the address bar while it edits: the directory being completed and the
// count, then "Invalid path", "Searching…", "No matching directories" or the rows. It lies
// over the window, outside the toolbar's layout, and follows the model. Only the rows in view
// (and one either side) exist: a folder of thousands of entries makes a few dozen widgets.
class SuggestionDropdown : public QWidget {
    Q_OBJECT
public:
    SuggestionDropdown(AddressBarModel &model, QWidget *anchor);
    // Shows or hides the panel and rebuilds its content from the model.
    void sync();

    static constexpr int listMaxHeight = 420;
    static constexpr int rowHeight = 40;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void rebuildRows();
    // Makes the rows that scrolled into view and lets go of those that left it.
    void layRows();
    void followSelection();
    void clipList();

    AddressBarModel &m_model;
    QWidget *m_anchor;
    ElidedLabel *m_directory;
    QLabel *m_count;
    QWidget *m_spinner;
    QWidget *m_notice;
    QLabel *m_noticeIcon;
    QWidget *m_noticeSpinner;
    QLabel *m_noticeText;
    QScrollArea *m_scroll;
    QWidget *m_rows;
    QHash<qsizetype, SuggestionRow *> m_built; // by position in the list
    QList<RemotePathSuggestion> m_shown;
    std::optional<qsizetype> m_followed; // the selection the list last scrolled to
    MotionValue m_listScroll{Motion::spring(0.5)}; // the list's scroll offset following the selection
};

} // namespace obre
