#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;

namespace obre {

class PasswordAwareTerminalView;

// Drops what desktop integrations add to a menu (look-up, services, sharing, writing tools and
// the like) from a menu and its submenus; a submenu left empty goes with its item.
namespace TerminalMenuSanitizer {
const QStringList &removedFragments();
void trim(QMenu *menu);
} // namespace TerminalMenuSanitizer

// The find bar's text field, with its own short context menu.
class CleanSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit CleanSearchField(QWidget *parent = nullptr);

    // The context menu: "Cut", "Copy", "Paste", a separator, "Select All".
    QMenu *makeContextMenu(QWidget *parent);

signals:
    void enterPressed(bool backward);
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

// The strip across the top of a terminal: field, match label, next, previous and close. It
// drives the terminal's own search.
class TerminalSearchBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 42;

    explicit TerminalSearchBarView(PasswordAwareTerminalView *terminalView, QWidget *parent = nullptr);

    CleanSearchField *searchField() const { return m_searchField; }
    QLabel *matchLabel() const { return m_matchLabel; }

    void nextMatch();
    void prevMatch();
    void closeBar();

private:
    void search(bool backward);

    QPointer<PasswordAwareTerminalView> m_terminalView;
    CleanSearchField *m_searchField;
    QToolButton *m_prevButton;
    QToolButton *m_nextButton;
    QLabel *m_matchLabel;
    QToolButton *m_closeButton;
};

} // namespace obre
