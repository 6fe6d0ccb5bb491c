#include "ArgumentValidator.h"

#include "model/Session.h"

namespace obre {

QString ArgumentProblem::description() const
{
    switch (error) {
    case ArgumentError::Empty:
        return QStringLiteral("The %1 is empty.").arg(field);
    case ArgumentError::LeadingDash:
        return QStringLiteral("The %1 must not start with \"-\".").arg(field);
    case ArgumentError::WhiteSpace:
        return QStringLiteral("The %1 must not contain spaces.").arg(field);
    case ArgumentError::ControlCharacter:
        return QStringLiteral("The %1 contains a control character.").arg(field);
    case ArgumentError::InvalidPort:
        return QStringLiteral("The %1 must be a number from 1 to 65535.").arg(field);
    }
    return {};
}

namespace ArgumentValidator {

namespace {

enum class Spaces { refused, kept };

std::expected<QString, ArgumentProblem> checked(const QString &text, const QString &field, Spaces spaces)
{
    if (text.isEmpty())
        return std::unexpected(ArgumentProblem{ArgumentError::Empty, field});
    // Code points, not UTF-16 units: the tag characters (U+E0000…) and other format characters
    // beyond the BMP are invisible too. A lone surrogate is no character at all.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const auto category = QChar::category(c); // a lone surrogate stays Other_Surrogate
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate)
            return std::unexpected(ArgumentProblem{ArgumentError::ControlCharacter, field});
        if (spaces == Spaces::refused && QChar::isSpace(c))
            return std::unexpected(ArgumentProblem{ArgumentError::WhiteSpace, field});
    }
    return text;
}

} // namespace

std::expected<QString, ArgumentProblem> value(const QString &text, const QString &field)
{
    if (text.startsWith(QLatin1Char('-')))
        return std::unexpected(ArgumentProblem{ArgumentError::LeadingDash, field});
    return checked(text, field, Spaces::refused);
}

std::expected<QString, ArgumentProblem> optionValue(const QString &text, const QString &field)
{
    if (text.startsWith(QLatin1Char('-')))
        return std::unexpected(ArgumentProblem{ArgumentError::LeadingDash, field});
    return checked(text, field, Spaces::kept);
}

std::expected<QString, ArgumentProblem> attachedValue(const QString &text, const QString &field)
{
    return checked(text, field, Spaces::kept);
}

std::expected<QString, ArgumentProblem> host(const QString &text)
{
    return value(text, QStringLiteral("host"));
}

std::expected<QString, ArgumentProblem> user(const QString &text)
{
    return value(text, QStringLiteral("user"));
}

std::expected<int, ArgumentProblem> port(qint64 number)
{
    if (number < 1 || number > 65535)
        return std::unexpected(ArgumentProblem{ArgumentError::InvalidPort, QStringLiteral("port")});
    return int(number);
}

std::expected<int, ArgumentProblem> sessionPort(const Session &session)
{
    // An unreadable stored port reads as a number this refuses.
    return port(session.port == 0 ? 22 : session.port);
}

std::expected<int, ArgumentProblem> port(const QString &text)
{
    const ArgumentProblem invalid{ArgumentError::InvalidPort, QStringLiteral("port")};
    if (text.isEmpty() || text.size() > 5)
        return std::unexpected(invalid);
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::unexpected(invalid);
    return port(text.toInt());
}

} // namespace ArgumentValidator
} // namespace obre
