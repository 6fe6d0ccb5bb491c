#include "terminal/SudoPromptDetector.h"

#include <QRegularExpression>

namespace obre {

namespace {

const QRegularExpression &sudoPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\[sudo\\]\\s*password\\s+for\\s+([^:\\r\\n]+):"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

QString logName(SudoPromptKind kind)
{
    switch (kind) {
    case SudoPromptKind::sudo:
        return QStringLiteral("sudo");
    case SudoPromptKind::su:
        return QStringLiteral("su");
    case SudoPromptKind::passwdChange:
        return QStringLiteral("passwd-change");
    case SudoPromptKind::otpMfa:
        return QStringLiteral("otp-mfa");
    case SudoPromptKind::generic:
        return QStringLiteral("generic");
    case SudoPromptKind::none:
        return QStringLiteral("none");
    }
    return {};
}

QString blockReason(SudoPromptKind kind)
{
    switch (kind) {
    case SudoPromptKind::su:
        return QStringLiteral("su-prompt");
    case SudoPromptKind::passwdChange:
        return QStringLiteral("passwd-change");
    case SudoPromptKind::otpMfa:
        return QStringLiteral("otp-or-mfa");
    case SudoPromptKind::generic:
        return QStringLiteral("generic-password");
    case SudoPromptKind::sudo:
    case SudoPromptKind::none:
        return {};
    }
    return {};
}

QString SudoPromptDetector::stripped(const QString &text)
{
    static const QRegularExpression escapes(
        QStringLiteral("\\x1B(?:[@-Z\\\\-_]|\\[[0-?]*[ -/]*[@-~]|\\][^\\x07\\x1B]*(?:\\x07|\\x1B\\\\))"));
    QString copy = text;
    return copy.remove(escapes);
}

bool SudoPromptDetector::isSudoPrompt(const QString &line)
{
    return sudoPattern().match(stripped(line)).hasMatch();
}

QString SudoPromptDetector::promptUser(const QString &text)
{
    QRegularExpressionMatchIterator it = sudoPattern().globalMatch(stripped(text));
    QString user;
    while (it.hasNext())
        user = it.next().captured(1).trimmed();
    return user;
}

SudoPromptKind SudoPromptDetector::detect(const QString &text)
{
    m_buffer += text;
    if (m_buffer.size() > window)
        m_buffer = m_buffer.right(window);
    const QString plain = stripped(m_buffer);
    static const QRegularExpression otp(
        QStringLiteral("(verification code|one[- ]?time|2fa|otp|authenticator|token|passcode)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression change(
        QStringLiteral("(current (unix |kerberos )?password|new password|retype|password unchanged|changing password)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bare(QStringLiteral("^\\s*password:\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::MultilineOption);
    static const QRegularExpression su(QStringLiteral("(^|\\s)su\\b"), QRegularExpression::CaseInsensitiveOption);
    if (otp.match(plain).hasMatch())
        return SudoPromptKind::otpMfa;
    if (change.match(plain).hasMatch())
        return SudoPromptKind::passwdChange;
    if (sudoPattern().match(plain).hasMatch())
        return SudoPromptKind::sudo;
    if (bare.match(plain).hasMatch())
        return su.match(plain).hasMatch() ? SudoPromptKind::su : SudoPromptKind::generic;
    return SudoPromptKind::none;
}

} // namespace obre
