#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

#include <QFrame>

class QPainter;

namespace obre {

class OBREIdentityState;
struct OBREIdentitySession;

// The signed-in user's round avatar; its menu shows name, e-mail, organisation and role and
// offers "Settings…" and "Sign Out". It takes no space while nobody is signed in.
class AccountIdentityChip : public QAbstractButton {
    Q_OBJECT
public:
    AccountIdentityChip(OBREIdentityState &identity, std::function<void()> openSettings, QWidget *parent = nullptr);

    // The letter on the avatar: the first letter or digit of the display name's first word,
    // else of the e-mail's local part; nothing when neither has one.
    static std::optional<QString> avatarInitial(const QString &displayName, const QString &email);

    bool isMenuShown() const { return m_menu; }
    QFrame *menu() const { return m_menu; }
    void showMenu();
    void hideMenu();

    QSize sizeHint() const override { return {30, 30}; }

    // The disc with the initial (or the person symbol), as the chip and its menu show it.
    static void paintAvatar(QPainter &painter, const QRect &disc, const OBREIdentitySession &session);

    // Where the menu opens (screen coordinates): centred below the chip, above it when
    // there is no room below, and moved inside the screen's available area.
    static QPoint menuPosition(const QRect &chip, const QSize &menu, const QRect &screen);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    void refresh();
    QFrame *buildMenu();

    OBREIdentityState &m_identity;
    std::function<void()> m_openSettings;
    QPointer<QFrame> m_menu;
};

} // namespace obre
