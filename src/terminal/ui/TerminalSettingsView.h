#pragma once

#include "terminal/ITermProfileImport.h"

#include <QScrollArea>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace obre {

class TerminalPreferences;
class TerminalThemePreview;

// The "Terminal" page of the Settings window: every control reads and writes the terminal
// preferences directly (stored and published the moment it changes), a live preview of the
// theme, the iTerm2 profile import and the Powerlevel10k installer.
class TerminalSettingsView : public QScrollArea {
    Q_OBJECT
public:
    explicit TerminalSettingsView(TerminalPreferences &preferences, QWidget *parent = nullptr);

    static inline const QStringList fontFamilies = {QStringLiteral("MesloLGS NF"), QStringLiteral("SF Mono"),
                                                    QStringLiteral("Menlo"), QStringLiteral("Monaco"),
                                                    QStringLiteral("Courier New")};

    // The picker's import: replaces an imported theme of the same id (moving it to the end),
    // selects it and clears the error.
    void applyImportedProfile(const ITermProfileSummary &profile);
    // Drops every imported theme; an imported theme that was selected gives way to
    // "iterm2.default".
    void clearImportedThemes();
    // Writes the installer script into the folder and runs it in a new local terminal tab; a
    // failure shows under the button.
    void installP10kOnLoginShell(const QString &folder);
    // Opens the profile picker (window-modal) on an iTerm2 preferences file; the button asks
    // for the file first.
    void showITermImport(const QString &preferencesPath);
    void chooseITermPreferences();

    std::optional<QString> itermImportError() const { return m_itermImportError; }
    std::optional<QString> installerError() const { return m_installerError; }

private:
    void build();
    QCheckBox *addSwitch(QVBoxLayout *content, const QString &text, const QString &name,
                         void (TerminalPreferences::*set)(bool));
    void refresh();
    void setItermImportError(std::optional<QString> message);

    TerminalPreferences &m_preferences;
    std::optional<QString> m_itermImportError;
    std::optional<QString> m_installerError;
    QComboBox *m_fontFamily = nullptr;
    QSlider *m_fontSize = nullptr;
    QLabel *m_fontSizeText = nullptr;
    QComboBox *m_theme = nullptr;
    TerminalThemePreview *m_preview = nullptr;
    QPushButton *m_clearImported = nullptr;
    QLabel *m_importError = nullptr;
    QComboBox *m_cursorShape = nullptr;
    QCheckBox *m_blink = nullptr;
    QCheckBox *m_optionAsMeta = nullptr;
    QCheckBox *m_bundledP10k = nullptr;
    QLabel *m_installError = nullptr;
    QCheckBox *m_alacEngine = nullptr;
};

} // namespace obre
