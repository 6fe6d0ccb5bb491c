#include "terminal/TerminalFonts.h"

#include "core/Diagnostics.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QSet>
#include <QtEndian>

static void initTerminalFontResource()
{
    Q_INIT_RESOURCE(terminal_fonts);
}

namespace obre {

namespace {

constexpr QStringView tag = u"BundledTerminalFonts";

// Reads name record 6 from a font's "name" table (Windows Unicode or Mac Roman records).
QString postScriptNameFromNameTable(const QByteArray &table)
{
    if (table.size() < 6)
        return {};
    const auto u16 = [&](qsizetype at) { return qFromBigEndian<quint16>(table.constData() + at); };
    const quint16 count = u16(2);
    const quint16 storage = u16(4);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (record + 12 > table.size())
            break;
        const quint16 platform = u16(record);
        const quint16 nameId = u16(record + 6);
        const quint16 length = u16(record + 8);
        const qsizetype offset = qsizetype(storage) + u16(record + 10);
        if (nameId != 6 || offset + length > table.size())
            continue;
        const QByteArray bytes = table.mid(offset, length);
        if (platform == 3 || platform == 0) {
            QString text;
            for (qsizetype c = 0; c + 1 < bytes.size(); c += 2)
                text += QChar(qFromBigEndian<quint16>(bytes.constData() + c));
            return text;
        }
        if (platform == 1)
            return QString::fromLatin1(bytes);
    }
    return {};
}

} // namespace

QString terminalFontPostScriptNameOf(const QString &family, double pointSize)
{
    if (!QFontDatabase::hasFamily(family))
        return {};
    QFont font(family);
    font.setPointSizeF(pointSize);
    return postScriptNameFromNameTable(QRawFont::fromFont(font).fontTable("name"));
}

void registerTerminalFonts(const QString &folder)
{
    initTerminalFontResource();
    const QDir dir(folder);
    if (!dir.exists())
        return;
    static QSet<QString> registered;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.')) || entry.suffix().toLower() != QLatin1String("ttf"))
            continue;
        const QString path = entry.absoluteFilePath();
        if (registered.contains(path))
            continue;
        if (QFontDatabase::addApplicationFont(path) < 0) {
            diagnostic(tag,
                       QStringLiteral("failed to register %1 (code -1): the file holds no font this system can load")
                           .arg(name));
            continue;
        }
        registered.insert(path);
        diagnostic(tag, QStringLiteral("registered ") + name);
    }

    const QString postScriptName = terminalFontPostScriptNameOf(QStringLiteral("MesloLGS NF"), 13);
    if (postScriptName.isEmpty())
        diagnostic(tag, QStringLiteral("MesloLGS NF descriptor lookup returned NIL — fallback fonts will be used"));
    else
        diagnostic(tag,
                   QStringLiteral("MesloLGS NF resolved via descriptor to PostScript name '%1'").arg(postScriptName));
}

} // namespace obre
