#include "terminal/TerminalPreferences.h"

#include "platform/UserDefaults.h"

namespace obre {

namespace {

// A stored Boolean of another type (a number, some text) reads as the default.
bool storedBool(const UserDefaults &defaults, const QString &key, bool fallback)
{
    const QVariant value = defaults.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

} // namespace

QString toRaw(TerminalPreferencesCursorShape shape)
{
    switch (shape) {
    case TerminalPreferences::CursorShape::bar:
        return QStringLiteral("bar");
    case TerminalPreferences::CursorShape::underline:
        return QStringLiteral("underline");
    case TerminalPreferences::CursorShape::block:
        break;
    }
    return QStringLiteral("block");
}

std::optional<TerminalPreferencesCursorShape> terminalCursorShapeFromRaw(const QString &raw)
{
    for (TerminalPreferencesCursorShape shape : allTerminalCursorShapes) {
        if (toRaw(shape) == raw)
            return shape;
    }
    return std::nullopt;
}

QString displayName(TerminalPreferencesCursorShape shape)
{
    switch (shape) {
    case TerminalPreferences::CursorShape::bar:
        return QStringLiteral("Bar");
    case TerminalPreferences::CursorShape::underline:
        return QStringLiteral("Underline");
    case TerminalPreferences::CursorShape::block:
        break;
    }
    return QStringLiteral("Block");
}

TerminalPreferences::TerminalPreferences(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    m_fontFamily = defaults.stringOr(fontFamilyKey, defaultFontFamily);
    const double size = defaults.doubleOr(fontSizeKey, 0);
    m_fontSize = size > 0 ? size : defaultTerminalFontSize;
    m_themeId = defaults.stringOr(themeIdKey, defaultTerminalThemeId);
    m_cursorShape = terminalCursorShapeFromRaw(defaults.stringOr(cursorShapeKey, {}))
                        .value_or(TerminalPreferences::CursorShape::block);
    m_cursorBlink = storedBool(defaults, cursorBlinkKey, true);
    m_optionAsMeta = storedBool(defaults, optionAsMetaKey, true);
    m_useAlacEngine = storedBool(defaults, useAlacEngineKey, false);
    m_useBundledP10k = storedBool(defaults, useBundledP10kKey, true);
    m_importedThemes = decodeImportedThemes(defaults.stringOr(importedThemesKey, QStringLiteral("[]")));
}

void TerminalPreferences::store(const QString &key, const QVariant &value, bool font)
{
    if (font)
        emit fontChanged();
    else
        emit appearanceChanged();
    emit changed();
    m_defaults.setValue(key, value);
}

void TerminalPreferences::setFontFamily(const QString &family)
{
    m_fontFamily = family;
    store(fontFamilyKey, family, true);
}

void TerminalPreferences::setFontSize(double points)
{
    m_fontSize = points;
    store(fontSizeKey, points, true);
}

void TerminalPreferences::setThemeId(const QString &id)
{
    m_themeId = id;
    store(themeIdKey, id, false);
}

void TerminalPreferences::setCursorShape(TerminalPreferences::CursorShape shape)
{
    m_cursorShape = shape;
    store(cursorShapeKey, toRaw(shape), false);
}

void TerminalPreferences::setCursorBlink(bool on)
{
    m_cursorBlink = on;
    store(cursorBlinkKey, on, false);
}

void TerminalPreferences::setOptionAsMeta(bool on)
{
    m_optionAsMeta = on;
    store(optionAsMetaKey, on, false);
}

void TerminalPreferences::setUseAlacEngine(bool on)
{
    m_useAlacEngine = on;
    store(useAlacEngineKey, on, false);
}

void TerminalPreferences::setUseBundledP10k(bool on)
{
    m_useBundledP10k = on;
    store(useBundledP10kKey, on, false);
}

void TerminalPreferences::setImportedThemes(const QList<TerminalTheme> &themes)
{
    m_importedThemes = themes;
    store(importedThemesKey, encodeImportedThemes(themes), false);
}

} // namespace obre

#include "moc_TerminalPreferences.cpp"
