#pragma once

#include "rdp/ui/RDPGlyphs.h"

#include <QColor>
#include <QString>
#include <QWidget>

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
// A full-width button: filled in the session colour when primary, outlined otherwise.
QPushButton *button(const QString &text, const QString &symbol, const QString &colorHex, bool primary);
void setPrimaryLook(QPushButton *button, const QString &colorHex, bool ready);
// The password box: a key symbol, a masked field with "Password" and an eye that reveals it.
QWidget *passwordBox(const QString &colorHex, QLineEdit *&field);
// "Used once for this connection — never written to disk."
QWidget *oneTimePasswordNote();

} // namespace rdpCard
} // namespace obre
