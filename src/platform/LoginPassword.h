#pragma once

#include <QByteArray>
#include <QString>

namespace obre::LoginPassword {

// The name of the user running this process (from the password database).
QString currentUserName();

// Checks a user's login password through PAM (authentication and account checks only; no
// session is opened). Blocks — seconds after a wrong password — so call it off the UI thread.
// Any failure on the way counts as a refusal. The password bytes are wiped afterwards.
bool verify(const QString &user, QByteArray &password);

} // namespace obre::LoginPassword
