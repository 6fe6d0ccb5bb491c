#pragma once

#include "terminal/TerminalTheme.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

class UserDefaults;

// The terminal cursor shapes the settings offer (the emulator's own enum is TerminalEngine's).
enum class TerminalPreferencesCursorShape { block, bar, underline };
inline constexpr TerminalPreferencesCursorShape allTerminalCursorShapes[] = {TerminalPreferencesCursorShape::block,
                                                                             TerminalPreferencesCursorShape::bar,
                                                                             TerminalPreferencesCursorShape::underline};
QString toRaw(TerminalPreferencesCursorShape shape);
std::optional<TerminalPreferencesCursorShape> terminalCursorShapeFromRaw(const QString &raw);
// "Block", "Bar", "Underline".
QString displayName(TerminalPreferencesCursorShape shape);

// The terminal appearance settings of the whole application, each mirrored in one user default.
// Values are read from the defaults once, when the object is made; every setter publishes the
// change and writes the key at once, without validating. A key written straight to the defaults
// during the run (the font zoom writes "terminalFontSize") reaches the property at the next start.
class TerminalPreferences : public QObject {
    Q_OBJECT
public:
    using CursorShape = TerminalPreferencesCursorShape;

    explicit TerminalPreferences(UserDefaults &defaults, QObject *parent = nullptr);

    QString fontFamily() const { return m_fontFamily; }
    double fontSize() const { return m_fontSize; }
    QString themeId() const { return m_themeId; }
    CursorShape cursorShape() const { return m_cursorShape; }
    bool cursorBlink() const { return m_cursorBlink; }
    bool optionAsMeta() const { return m_optionAsMeta; }
    bool useAlacEngine() const { return m_useAlacEngine; }
    bool useBundledP10k() const { return m_useBundledP10k; }
    const QList<TerminalTheme> &importedThemes() const { return m_importedThemes; }

    void setFontFamily(const QString &family);
    void setFontSize(double points);
    void setThemeId(const QString &id);
    void setCursorShape(CursorShape shape);
    void setCursorBlink(bool on);
    void setOptionAsMeta(bool on);
    void setUseAlacEngine(bool on);
    void setUseBundledP10k(bool on);
    void setImportedThemes(const QList<TerminalTheme> &themes);

    // The theme the current id resolves to, imported themes included.
    TerminalTheme currentTheme() const { return TerminalTheme::theme(m_themeId, m_importedThemes); }

    static inline const QString fontFamilyKey = QStringLiteral("terminalFontFamily");
    static inline const QString fontSizeKey = QStringLiteral("terminalFontSize");
    static inline const QString themeIdKey = QStringLiteral("terminalThemeId");
    static inline const QString cursorShapeKey = QStringLiteral("terminalCursorShape");
    static inline const QString cursorBlinkKey = QStringLiteral("terminalCursorBlink");
    static inline const QString optionAsMetaKey = QStringLiteral("terminalOptionAsMeta");
    static inline const QString useAlacEngineKey = QStringLiteral("terminalUseAlacEngine");
    static inline const QString useBundledP10kKey = QStringLiteral("terminalUseBundledP10k");
    static inline const QString importedThemesKey = QStringLiteral("terminalImportedThemesJSON");
    static inline const QString defaultFontFamily = QStringLiteral("MesloLGS NF");

signals:
    void fontChanged();       // family or size
    void appearanceChanged(); // theme, imported themes, cursor, Option as Meta
    void changed();           // any property

private:
    void store(const QString &key, const QVariant &value, bool font);

    UserDefaults &m_defaults;
    QString m_fontFamily;
    double m_fontSize;
    QString m_themeId;
    CursorShape m_cursorShape;
    bool m_cursorBlink;
    bool m_optionAsMeta;
    bool m_useAlacEngine;
    bool m_useBundledP10k;
    QList<TerminalTheme> m_importedThemes;
};

// The user default holding the terminal font size in points (read directly by the terminals).
inline const QString terminalFontSizeKey = TerminalPreferences::fontSizeKey;
inline constexpr double defaultTerminalFontSize = 13;

} // namespace obre
