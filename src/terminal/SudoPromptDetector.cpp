#include "terminal/SudoPromptDetector.h"

#include <QRegularExpression>

namespace obre {

namespace {

// "\s", "\b" and "\w" over all of Unicode (a no-break space is white space), as the
// patterns' ICU reading has them.
constexpr auto unicodeCaseless =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression &sudoPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\[sudo\\]\\s*password\\s+for\\s+([^:\\r\\n]+):"),
                                            unicodeCaseless);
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
    // By hand rather than by a pattern, as it runs over the whole window for every chunk. Gone:
    // ESC and one of "@"…"Z", "\\"…"_" (ESC "]" among them), and complete CSI sequences (ESC
    // "[", parameter bytes, intermediate bytes, a final byte). Any other ESC stays.
    const auto in = [](char16_t c, char16_t low, char16_t high) { return c >= low && c <= high; };
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype i = text.indexOf(QChar(0x1b));
    if (i < 0)
        return text;
    QString out;
    out.reserve(size);
    out.append(text.constData(), i);
    while (i < size) {
        qsizetype end = i + 1; // past what goes; i + 1 keeps the ESC
        if (i + 1 < size) {
            const char16_t next = data[i + 1];
            if (in(next, u'@', u'Z') || in(next, u'\\', u'_')) {
                end = i + 2;
            } else if (next == u'[') {
                qsizetype j = i + 2;
                while (j < size && in(data[j], 0x30, 0x3f))
                    ++j;
                while (j < size && in(data[j], 0x20, 0x2f))
                    ++j;
                if (j < size && in(data[j], 0x40, 0x7e))
                    end = j + 1;
            }
        }
        if (end == i + 1)
            out.append(QChar(0x1b));
        qsizetype next = text.indexOf(QChar(0x1b), end);
        if (next < 0)
            next = size;
        out.append(text.constData() + end, next - end);
        i = next;
    }
    return out;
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
    if (text.size() >= window) {
        m_buffer = text.right(window);
    } else {
        m_buffer += text;
        if (m_buffer.size() > window)
            m_buffer.remove(0, m_buffer.size() - window);
    }
    const QString plain = stripped(m_buffer);
    static const QRegularExpression otp(
        QStringLiteral("(verification code|one[- ]?time|2fa|otp|authenticator|token|passcode)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression change(
        QStringLiteral("(current (unix |kerberos )?password|new password|retype|password unchanged|changing password)"),
        QRegularExpression::CaseInsensitiveOption);
    // "(*ANY)": every line terminator ends a line for the anchors, a carriage return alone too
    // (a prompt printed over a progress line).
    static const QRegularExpression bare(QStringLiteral("(*ANY)^\\s*password:\\s*$"),
                                         unicodeCaseless | QRegularExpression::MultilineOption);
    static const QRegularExpression su(QStringLiteral("(^|\\s)su\\b"), unicodeCaseless);
    // Every pattern above needs one of these words: one pass decides for most output.
    static const QRegularExpression anyWord(
        QStringLiteral("password|retype|verification code|one[- ]?time|2fa|otp|authenticator|token|passcode"),
        QRegularExpression::CaseInsensitiveOption);
    if (!anyWord.match(plain).hasMatch())
        return SudoPromptKind::none;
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
