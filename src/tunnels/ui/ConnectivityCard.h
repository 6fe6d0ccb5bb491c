#pragma once

#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Motion.h"
#include "model/ConnectivitySelection.h"
#include "model/TunnelLifecycleState.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace obre {

class Navigation;

// The status tile of a card: its symbol on a tinted square, or a spinner while the forward
// changes. The spinner's timer runs only while it shows.
class TunnelStatusTile : public QWidget {
    Q_OBJECT
public:
    explicit TunnelStatusTile(QWidget *parent = nullptr);
    // The square is `tint` at 20 % while running, else 8 %.
    void setLook(const QColor &tint, bool running, bool transitioning, const QString &symbol,
                 const QColor &symbolColour);
    bool isSpinning() const { return m_spin.isActive(); }
    // The square's opacity as it moves.
    const MotionValue &fillMotion() const { return m_fill; }
    const QString &symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    bool m_running = false;
    QString m_symbol;
    QColor m_symbolColour;
    QTimer m_spin;
    int m_angle = 0;
    MotionValue m_fill{Motion::easeInOut(0.15)}; // the square's opacity, keyed to running
};

// Under a card's route: a failure's reason after a warning symbol, or "Connecting…"; hidden
// in every other state. A reason wraps at words over two lines at most; one longer than that
// ends in "…" and shows whole as the line's tool tip.
class CardStatusLine : public QWidget {
public:
    explicit CardStatusLine(QWidget *parent = nullptr);
    void present(const std::optional<TunnelLifecycleState> &state, const QColor &connectingColour);
    // The whole text; empty while hidden.
    QString text() const;
    // The lines as drawn at the current width.
    QStringList shownLines() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QLabel *m_icon;
    QLabel *m_text;
    QString m_full;
    int m_maxLines = 2;
};

// The text wrapped at words into lines no wider than `width` in `font`, at most `maxLines`;
// the last one ends in "…" when text is left over.
QStringList wrapAndElide(const QString &text, const QFont &font, int width, int maxLines);

// The warning alert that asks before a delete ("Delete" default, "Cancel"); through `ask`
// when it is set (tests). True for "Delete".
using AskAlert = std::function<QString(const QString &title, const QString &message, const QStringList &buttons)>;
bool confirmDeletion(QWidget *parent, const AskAlert &ask, const QString &title, const QString &message);

// A small borderless symbol button of a card.
QToolButton *cardSymbolButton(const QString &symbol, const QColor &tint, const QString &tip, QWidget *parent);

// One line of a card's text, cut with "…" to its width.
ElidedLabel *cardLine(int size, const QString &colour, QWidget *parent, QFont::Weight weight = QFont::Normal);
// The small filled tag beside a card's title ("K8s", "Web UI").
QLabel *cardTag(const QString &text, const QColor &colour, QWidget *parent);

// A card's row: the status tile, then its text column with the title line on top. The card
// adds its title and further lines to them.
struct CardRow {
    TunnelStatusTile *tile;
    QVBoxLayout *text;
    QHBoxLayout *title;
};
CardRow beginCardRow(QHBoxLayout *row, QWidget *card);
// The whole row of a Kubernetes card: the tile, the title with its tag, the route, a detail
// line and the status line; the card adds its controls at the row's end.
struct TaggedCardLines {
    QHBoxLayout *row;
    TunnelStatusTile *tile;
    ElidedLabel *title;
    ElidedLabel *route;
    ElidedLabel *detail;
    CardStatusLine *status;
};
TaggedCardLines taggedCardLines(QWidget *card, const QString &tag, const QColor &colour);

// A forward carries traffic while it is active and while it reconnects.
bool isCarrying(TunnelLifecycleState::Case state);
// A card's status border: red once it failed, its own colour while it carries, else the line.
QColor cardBorderColour(TunnelLifecycleState::Case state, const QColor &tint);

// What every card of the tunnels sidebar shares: the rounded frame with its status border,
// the selection mark that follows the window's selected connectivity, the pointer's hover,
// and clicks and keys that select it. The panel decides what a click selects.
class ConnectivityCard : public QWidget {
    Q_OBJECT
public:
    explicit ConnectivityCard(Navigation &navigation, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    // 0 … 1: how far the buttons shown on hover have come in.
    const MotionValue &hoverMotion() const { return m_hover; }
    // The frame's selection (0 … 1) and its status border's colour, as they move.
    const MotionValue &selectionMotion() const { return m_selection; }
    const MotionValue &borderMotion() const { return m_border; }
    bool isSelected() const;
    // What a click on the card selects: its kind and the id of what it shows.
    virtual ConnectivitySelection selection() const = 0;

    // Alerts are asked through this when set (tests); returns the button pressed.
    AskAlert ask;

signals:
    void clicked();

protected:
    virtual QColor statusBorderColor() const = 0;
    // The Delete key; nothing by default.
    virtual void deleteRequested() {}
    // "Delete" when the user confirmed the warning alert; uses `ask` when set.
    bool confirm(const QString &title, const QString &message);
    // Widgets shown only while the pointer is over the card: they fade in and out with it.
    void showOnHover(const QList<QWidget *> &widgets);

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void followHover();

    Navigation &m_navigation;
    bool m_hovered = false;
    MotionValue m_hover{Motion::easeInOut(0.12)};
    QList<QWidget *> m_hoverWidgets;
    MotionValue m_selection{Motion::easeInOut(0.12)}; // 0 … 1
    MotionValue m_border{Motion::easeInOut(0.15)};    // keyed to running
};

} // namespace obre
