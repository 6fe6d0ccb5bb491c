#pragma once

#include "platform/ui/Motion.h"
#include "rdp/ui/RDPGlyphs.h"

#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace obre {

struct Session;

namespace rdpCard {

// "host:port" as the tab shows it (a stored port 0 is 3389).
QString endpoint(const Session &session);
// The status card around a body: the session's header, a rule and the body, 380 points wide,
// centred on the tab's dark background.
QWidget *card(const Session &session, QWidget *body, QWidget *parent);
QLabel *title(const QString &text);
QLabel *detail(const QString &text);
// A full-width button: filled in the session colour when primary, outlined otherwise. With
// `symbolGap`, its symbol and title sit that far apart instead of Qt's own 4.
QPushButton *button(const QString &text, const QString &symbol, const QString &colorHex, bool primary,
                    std::optional<int> symbolGap = std::nullopt);
void setPrimaryLook(QPushButton *button, const QString &colorHex, bool ready);
// The label of a session-coloured action (Connect, Reconnect, Try Again): 13-pixel semibold
// text, an 11-pixel symbol and `verticalPadding` above and below.
void setActionLabel(QPushButton *button, const QString &colorHex, int verticalPadding);
// From now on the button's changes of look ease over 0.15 s instead of jumping.
void easePrimaryLook(QPushButton *button, const QString &colorHex, bool ready);
// The password box: a key symbol, a masked field with "Password" and an eye that reveals it.
QWidget *passwordBox(const QString &colorHex, QLineEdit *&field);
// "Used once for this connection — never written to disk."
QWidget *oneTimePasswordNote();

} // namespace rdpCard

// The connecting card's four stages as capsules 4 high, 6 apart: the stage reached 18 wide, the
// others 10; those up to it in the session colour, the rest in the track's. A new stage moves
// widths and colours over 0.2 s from where the card before left them.
class RDPStageSteps : public QWidget {
    Q_OBJECT
public:
    static constexpr int count = 4;
    RDPStageSteps(const QColor &reached, int stage, std::optional<double> from, QWidget *parent = nullptr);
    // The stage as it moves (0 … 3).
    const MotionValue &stage() const { return m_stage; }
    double capsuleWidth(int i) const;
    QColor capsuleColor(int i) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_reached;
    MotionValue m_stage{Motion::easeInOut(0.2)};
};

// The connecting and reconnecting cards' spinner: a 34-point ring in the track's colour and,
// over it, an arc of 28 % of the ring in `arc`, turning once every 0.85 s at an even pace.
// Each time it comes on screen it starts its turn again from the top.
class RDPSpinner : public QWidget {
    Q_OBJECT
public:
    explicit RDPSpinner(const QColor &arc, QWidget *parent = nullptr);
    const QColor &arcColor() const { return m_arc; }
    // The turn, 0 … 360 degrees, repeating while shown.
    const QVariantAnimation &spin() const { return m_spin; }
    // Takes up the turn where another spinner stands when this one comes on screen, for a
    // card redrawn with the same spinner in it.
    void continueTurnOf(const RDPSpinner &other);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_arc;
    QVariantAnimation m_spin;
    std::optional<int> m_continueAtMs;
};

} // namespace obre
