#pragma once

#include "model/Session.h"
#include "rdp/ui/RDPRemoteActions.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace obre {

class AuditLogStore;
class ElidedLabel;
class MotionValue;
class RDPSession;
class RDPSignalBars;
class RDPSpecialKeysPopover;
struct RDPSpecialKey;

// The bar over the live desktop: special keys, remote actions, the round-trip chip, whether
// input is captured, the endpoint, full screen and disconnect.
class RDPToolbar : public QWidget {
    Q_OBJECT
public:
    RDPToolbar(const Session &session, RDPSession &engine, AuditLogStore *audit, QWidget *parent = nullptr);

    RDPSpecialKeysPopover *specialKeys() const { return m_specialKeys; }
    QMenu *actionsMenu() const { return m_actionsMenu; }
    // The same actions for the info panel's buttons, which ask in the panel's own words.
    const QList<QAction *> &panelActions() const;
    // Runs a power action without asking (the menu asks first); the outcome is audited and
    // shown once the engine says whether every key arrived.
    void performPowerAction(RDPRemotePowerAction action);
    void lockRemote();
    QString noticeText() const;
    // Too narrow for every label: the buttons show their symbols only (their names stay in
    // the tooltips), the capture pill its dot and the round-trip chip its bars.
    bool isCompact() const { return m_compact; }
    QSize minimumSizeHint() const override;

    static QString commandOf(RDPRemotePowerAction action) { return RDPRemoteActions::commandOf(action); }
    static QString confirmationTitle(RDPRemotePowerAction action, bool panel = false)
    {
        return RDPRemoteActions::confirmationTitle(action, panel);
    }
    static QString confirmationText(RDPRemotePowerAction action, const Session &session, bool panel = false)
    {
        return RDPRemoteActions::confirmationText(action, session, panel);
    }
    static QString keysWarning(RDPRemotePowerAction action, const Session &session)
    {
        return RDPRemoteActions::keysWarning(action, session);
    }

signals:
    void fullScreenRequested();
    // Disconnect pressed: the surface's stop action decides what it does in each state.
    void disconnectRequested();
    void infoToggled(bool shown);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void setCompact(bool compact);
    void sendSpecialKey(const RDPSpecialKey &key);
    void showNotice(const QString &text, bool failed);
    void paintCapturePill();

    Session m_session;
    QPointer<RDPSession> m_engine;
    AuditLogStore *m_audit = nullptr;
    RDPSpecialKeysPopover *m_specialKeys = nullptr;
    QMenu *m_actionsMenu = nullptr;
    RDPRemoteActions *m_remote = nullptr;
    MotionValue *m_captureLook = nullptr;
    QString m_captureWords;
    QFrame *m_quality = nullptr;
    RDPSignalBars *m_bars = nullptr;
    QLabel *m_qualityText = nullptr;
    QLabel *m_capture = nullptr;
    ElidedLabel *m_notice = nullptr;
    ElidedLabel *m_endpoint = nullptr;
    QList<std::pair<QPushButton *, QString>> m_labelled; // buttons with a symbol, and their names
    bool m_compact = false;
    int m_fullMinimum = 0;    // the width the labelled row needs with the endpoint whole, when it went compact
    int m_compactMinimum = 0; // the row's minimum width without the labels
};

} // namespace obre
