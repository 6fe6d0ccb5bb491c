/*
 * Checks a login password by running a PAM conversation that answers hidden prompts with it.
 * verify() hands the password's address to pam_start(), and converse() gets it back as data
 * whenever a PAM module has something to ask, so the array must stay alive and unchanged until
 * pam_end().
 */
#include "LoginPassword.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>
#include <vector>

namespace obre::LoginPassword {

namespace {

// A service of our own when the system has one for us, else the login stack.
const char *serviceName()
{
    return QFile::exists(QStringLiteral("/etc/pam.d/obre")) ? "obre" : "login";
}

int converse(int count, const pam_message **messages, pam_response **responses, void *data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    // Zeroed memory leaves resp null for info and error messages, and lets the clean-up below tell
    // filled replies from untouched ones.
    auto *replies = static_cast<pam_response *>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    const auto *password = static_cast<const QByteArray *>(data);
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            replies[i].resp = ::strndup(password->constData(), size_t(password->size()));
            if (!replies[i].resp)
                break;
            continue;
        case PAM_TEXT_INFO:
        case PAM_ERROR_MSG:
            continue;
        default: // a question we can't answer (echoed prompts, binary challenges)
            break;
        }
        // Only a break out of the switch gets here; PAM takes no replies on an error, so the
        // copies already made are wiped and freed.
        for (int j = 0; j < count; ++j) {
            if (replies[j].resp) {
                ::explicit_bzero(replies[j].resp, std::strlen(replies[j].resp));
                std::free(replies[j].resp);
            }
        }
        std::free(replies);
        return PAM_CONV_ERR;
    }
    *responses = replies;
    return PAM_SUCCESS;
}

} // namespace

QString currentUserName()
{
    const long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(bufferSize > 0 ? bufferSize : 16384));
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

bool verify(const QString &user, QByteArray &password)
{
    bool allowed = false;
    // PAM works on C strings: "abc\0x" would be copied as "abc" and checked as that, so a NUL is
    // refused.
    if (!user.isEmpty() && !password.isEmpty() && !password.contains('\0')) {
        const pam_conv conversation{converse, &password};
        pam_handle_t *handle = nullptr;
        const QByteArray userName = user.toLocal8Bit();
        int status = ::pam_start(serviceName(), userName.constData(), &conversation, &handle);
        if (status == PAM_SUCCESS)
            status = ::pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
        // A right password is not enough: an expired account is still refused here.
        if (status == PAM_SUCCESS)
            status = ::pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
        allowed = status == PAM_SUCCESS;
        if (handle)
            ::pam_end(handle, status);
    }
    // Reached for refused input too, so the caller's array comes back empty whatever the answer.
    password.detach();
    ::explicit_bzero(password.data(), size_t(password.size()));
    password.clear();
    return allowed;
}

} // namespace obre::LoginPassword
