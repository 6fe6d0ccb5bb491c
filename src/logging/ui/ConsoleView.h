#pragma once

#include "logging/AtBottomDebouncer.h"
#include "console/LogMessage.h"
#include "logging/TimeLogFilter.h"

#include <QWidget>

#include <map>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace obre {

class AppLogger;
class ConsoleLogModel;

// The console: a header with the count and the export, clear and close buttons, the search
// field, the filter chips (category, time window, security) and the message list, which
// follows new lines while its end is on screen.
class ConsoleView : public QWidget {
    Q_OBJECT
public:
    explicit ConsoleView(AppLogger &logger, QWidget *parent = nullptr);

    ConsoleLogModel &model() const { return *m_model; }
    QListView *list() const { return m_list; }
    bool atBottom() const { return m_atBottom; }
    bool jumpTrigger() const { return m_jumpTrigger; }
    // The console made afresh: no search text, all times (the logger's filters stay).
    void resetViewState();
    // Sets jumpTrigger: the list scrolls to its end, animated, and the trigger drops again.
    void requestJump();

signals:
    void atBottomChanged(bool atBottom);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeSearchBar();
    QWidget *makeFilterBar();
    void refreshChips();
    void refreshHeader();
    void sentinelMoved(bool byScrolling);
    void setAtBottom(bool atBottom);
    void scrollToEnd(bool animated);
    void placeNowButton();
    void copySelection();

    AppLogger &m_logger;
    ConsoleLogModel *m_model;
    QListView *m_list = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_jumpButton = nullptr;
    QLabel *m_searchIcon = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    QToolButton *m_allChip = nullptr;
    std::map<LogCategory, QToolButton *> m_categoryChips;
    std::map<TimeLogFilter, QToolButton *> m_timeChips;
    QToolButton *m_securityChip = nullptr;
    QPushButton *m_nowButton = nullptr;
    QVariantAnimation *m_scroll = nullptr;
    AtBottomDebouncer m_atBottomResetTask;
    bool m_atBottom = true;
    bool m_sentinelOnScreen = true;
    bool m_scrolledAway = false;
    bool m_jumpTrigger = false;
    bool m_shownOnce = false;
};

} // namespace obre
