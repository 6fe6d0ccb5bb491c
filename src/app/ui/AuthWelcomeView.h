#pragma once

#include "platform/ui/Motion.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QSpacerItem;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;
class QScrollArea;

namespace obre {

class OBREIdentityState;

// The staged intro of the welcome screen: the ring of dots collapses into the product mark,
// then title, subtitle and controls fade in. Plays once per instance.
class WelcomeAnimationPhase : public QObject {
    Q_OBJECT
public:
    struct DotsState {
        double radius = 60;
        double opacity = 0;
        bool operator==(const DotsState &) const = default;
    };

    // What moves in one step of the intro, when it starts and how it moves. A step does not
    // wait for the one before it to end: the next one starts after its own wait.
    enum class Element { dots, icon, title, subtitle, controls };
    struct Step {
        int startMs;
        Motion motion;
        Element element;
    };
    static QList<Step> schedule();

    explicit WelcomeAnimationPhase(QObject *parent = nullptr);

    DotsState dotsPhase() const { return {m_dotsRadius.number(), m_dotsOpacity.number()}; }
    double iconOpacity() const { return m_iconOpacity.number(); }
    double iconScale() const { return m_iconScale.number(); }
    double titleOpacity() const { return m_titleOpacity.number(); }
    double subtitleOpacity() const { return m_subtitleOpacity.number(); }
    double controlsOpacity() const { return m_controlsOpacity.number(); }
    bool didPlay() const { return m_didPlay; }

    // Starts the intro; on an instance that has played already, shows the final state at once.
    void play();
    void showFinalState();

signals:
    void changed();

private:
    void run(const Step &step);
    QList<MotionValue *> values(Element element);

    MotionValue m_dotsRadius;
    MotionValue m_dotsOpacity;
    MotionValue m_iconOpacity;
    MotionValue m_iconScale;
    MotionValue m_titleOpacity;
    MotionValue m_subtitleOpacity;
    MotionValue m_controlsOpacity;
    bool m_didPlay = false;
};

// The screen shown in the window while nobody is signed in: the product mark with its intro,
// name and tagline, and by identity phase the not-configured card, the last failure with its
// diagnostics, and the two sign-in buttons. While an attempt waits on a browser that did not
// open or did not answer, the failure card shows the sign-in address to open by hand and a
// Cancel. The window can be dragged by its background.
class AuthWelcomeView : public QWidget {
    Q_OBJECT
public:
    explicit AuthWelcomeView(OBREIdentityState &identity, QWidget *parent = nullptr);

    WelcomeAnimationPhase &animation() { return m_animation; }
    // The ring a sign-in button shows while it has the keyboard focus.
    static inline const QColor focusRingColour{0xE8, 0xE8, 0xE8};
    QPushButton *googleButton() const { return m_google; }
    QPushButton *microsoftButton() const { return m_microsoft; }
    QWidget *notConfiguredCard() const { return m_notConfigured; }
    QLabel *notConfiguredMessage() const { return m_notConfiguredMessage; }
    QWidget *failureCard() const { return m_failure; }
    QLabel *failureText() const { return m_failureText; }
    QLineEdit *signInAddress() const { return m_address; }
    QPushButton *copyAddressButton() const { return m_copyAddress; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *diagnosticsToggle() const { return m_showDiagnostics; }
    QLabel *standInNote() const { return m_standInNote; }

    void copyDiagnostics();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void applyAnimation();
    void spin();

    OBREIdentityState &m_identity;
    WelcomeAnimationPhase m_animation;
    QScrollArea *m_scroll;
    QWidget *m_emblem;
    QLabel *m_title;
    QWidget *m_subtitle;
    QWidget *m_controls;
    QLabel *m_footnote;
    QWidget *m_notConfigured;
    QLabel *m_notConfiguredMessage;
    QWidget *m_failure;
    QSpacerItem *m_failureGap; // the 4 points below the failure card, none without it
    QLabel *m_failureText;
    QWidget *m_trouble;
    QLineEdit *m_address;
    QPushButton *m_copyAddress;
    QPushButton *m_cancel;
    QPushButton *m_showDiagnostics;
    QWidget *m_diagnosticsPanel;
    QPlainTextEdit *m_diagnostics;
    QPushButton *m_google;
    QPushButton *m_microsoft;
    QLabel *m_standInNote;
    QTimer m_spinner;
    int m_spinnerStep = 0;
    bool m_revealCard = false;
    void revealCard();
};

} // namespace obre
