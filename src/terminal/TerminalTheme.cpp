#include "terminal/TerminalTheme.h"


#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <initializer_list>

namespace obre {

namespace {

TerminalTheme makeTheme(const char *id, const char *name, QColor background, QColor foreground, QColor cursor,
                        std::initializer_list<const char *> ansi)
{
    TerminalTheme theme{QString::fromLatin1(id), QString::fromUtf8(name), background, foreground, cursor, {}};
    for (const char *hex : ansi)
        theme.ansi << terminalColor(QString::fromLatin1(hex));
    return theme;
}

QColor hex(const char *text)
{
    return terminalColor(QString::fromLatin1(text));
}

QList<TerminalTheme> makeBuiltIn()
{
    return {
        makeTheme("iterm2.default", "iTerm2 Default", hex("#000000"), hex("#C7C7C7"), hex("#C7C7C7"),
                  {"#000000", "#C91B00", "#00C200", "#C7C400", "#0225C7", "#CA30C7", "#00C5C7", "#C7C7C7", "#686868",
                   "#FF6E67", "#5FFA68", "#FFFC67", "#6871FF", "#FF77FF", "#60FDFF", "#FFFFFF"}),
        // The cursor is the desktop's orange (the sRGB value of the system orange).
        makeTheme("obre.dark", "Obre Dark (default)", QColor::fromRgbF(0.04f, 0.05f, 0.07f),
                  QColor::fromRgbF(0.82f, 0.83f, 0.85f), QColor::fromRgbF(1.0f, 0.5f, 0.0f),
                  {"#3F3F3F", "#F87171", "#34C759", "#FBBF24", "#60A5FA", "#A78BFA", "#22D3EE", "#D4D4D4", "#6B7280",
                   "#FCA5A5", "#86EFAC", "#FDE68A", "#93C5FD", "#C4B5FD", "#67E8F9", "#F5F5F5"}),
        makeTheme("vscode.darkplus", "VSCode Dark+", hex("#1E1E1E"), hex("#CCCCCC"), hex("#AEAFAD"),
                  {"#000000", "#CD3131", "#0DBC79", "#E5E510", "#2472C8", "#BC3FBC", "#11A8CD", "#E5E5E5", "#666666",
                   "#F14C4C", "#23D18B", "#F5F543", "#3B8EEA", "#D670D6", "#29B8DB", "#E5E5E5"}),
        makeTheme("solarized.dark", "Solarized Dark", hex("#002B36"), hex("#839496"), hex("#93A1A1"),
                  {"#073642", "#DC322F", "#859900", "#B58900", "#268BD2", "#D33682", "#2AA198", "#EEE8D5", "#002B36",
                   "#CB4B16", "#586E75", "#657B83", "#839496", "#6C71C4", "#93A1A1", "#FDF6E3"}),
        makeTheme("snazzy", "Snazzy", hex("#1E1F29"), hex("#EFF0EB"), hex("#97979B"),
                  {"#282A36", "#FF5C57", "#5AF78E", "#F3F99D", "#57C7FF", "#FF6AC1", "#9AEDFE", "#F1F1F0", "#686868",
                   "#FF5C57", "#5AF78E", "#F3F99D", "#57C7FF", "#FF6AC1", "#9AEDFE", "#EFF0EB"}),
        makeTheme("one.dark", "One Dark", hex("#282C34"), hex("#ABB2BF"), hex("#528BFF"),
                  {"#3F4451", "#E05561", "#8CC265", "#D18F52", "#4AA5F0", "#C162DE", "#42B3C2", "#E6E6E6", "#4F5666",
                   "#FF616E", "#A5E075", "#F0A45D", "#4DC4FF", "#DE73FF", "#4CD1E0", "#F9F9F9"}),
        makeTheme("tokyo.night", "Tokyo Night", hex("#1A1B26"), hex("#C0CAF5"), hex("#C0CAF5"),
                  {"#15161E", "#F7768E", "#9ECE6A", "#E0AF68", "#7AA2F7", "#BB9AF7", "#7DCFFF", "#A9B1D6", "#414868",
                   "#F7768E", "#9ECE6A", "#E0AF68", "#7AA2F7", "#BB9AF7", "#7DCFFF", "#C0CAF5"}),
    };
}

int channel(float component)
{
    // Half away from zero, as the stored form has always been written.
    return std::clamp(int(std::lround(double(component) * 255.0)), 0, 255);
}

} // namespace

const QList<TerminalTheme> &TerminalTheme::builtIn()
{
    static const QList<TerminalTheme> themes = makeBuiltIn();
    return themes;
}

TerminalTheme TerminalTheme::theme(const QString &id, const QList<TerminalTheme> &imported)
{
    for (const QList<TerminalTheme> *list : {&builtIn(), &imported}) {
        for (const TerminalTheme &candidate : *list) {
            if (candidate.id == id)
                return candidate;
        }
    }
    return builtIn().constFirst();
}

QColor TerminalTheme::ansiColor(int index) const
{
    return index >= 0 && index < ansi.size() ? ansi.at(index) : foreground;
}

QColor terminalColor(const QString &hex)
{
    QString text = hex.trimmed();
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    // toUInt takes a sign and a "0x" prefix; neither is six hexadecimal digits.
    const bool digitsOnly =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80 && isxdigit(c.unicode()); });
    if (text.size() != 6 || !ok || !digitsOnly)
        return QColor(Qt::black);
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QString terminalHexString(const QColor &color)
{
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    return QStringLiteral("#%1%2%3")
        .arg(channel(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QList<TerminalTheme> decodeImportedThemes(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray())
        return {};
    QList<TerminalTheme> themes;
    for (const QJsonValue &entry : document.array()) {
        const QJsonObject object = entry.toObject();
        const QStringList textKeys = {QStringLiteral("id"), QStringLiteral("displayName"), QStringLiteral("background"),
                                      QStringLiteral("foreground"), QStringLiteral("cursor")};
        if (!entry.isObject() || !object.value(QStringLiteral("ansi")).isArray())
            return {};
        for (const QString &key : textKeys) {
            if (!object.value(key).isString())
                return {};
        }
        TerminalTheme theme{object.value(QStringLiteral("id")).toString(),
                            object.value(QStringLiteral("displayName")).toString(),
                            terminalColor(object.value(QStringLiteral("background")).toString()),
                            terminalColor(object.value(QStringLiteral("foreground")).toString()),
                            terminalColor(object.value(QStringLiteral("cursor")).toString()),
                            {}};
        for (const QJsonValue &color : object.value(QStringLiteral("ansi")).toArray()) {
            if (!color.isString())
                return {};
            theme.ansi << terminalColor(color.toString());
        }
        themes << theme;
    }
    return themes;
}

QString encodeImportedThemes(const QList<TerminalTheme> &themes)
{
    // Written member by member: a QJsonObject would sort the keys, and the stored text keeps
    // them in the order of the record.
    const auto text = [](const QString &value) {
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    };
    QStringList objects;
    for (const TerminalTheme &theme : themes) {
        QStringList ansi;
        for (const QColor &color : theme.ansi)
            ansi << text(terminalHexString(color));
        objects << QStringLiteral("{\"id\":%1,\"displayName\":%2,\"background\":%3,\"foreground\":%4,"
                                  "\"cursor\":%5,\"ansi\":[%6]}")
                       .arg(text(theme.id), text(theme.displayName), text(terminalHexString(theme.background)),
                            text(terminalHexString(theme.foreground)), text(terminalHexString(theme.cursor)),
                            ansi.join(QLatin1Char(',')));
    }
    return u'[' + objects.join(QLatin1Char(',')) + u']';
}

} // namespace obre
