#include "terminal/ui/TerminalSettingsView.h"
#include "platform/AppPaths.h"

#include "platform/UserDefaults.h"
#include "platform/ui/SettingsFormParts.h"
#include "platform/ui/Symbols.h"
#include "terminal/P10kInstaller.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/ITermProfilePickerSheet.h"
#include "terminal/ui/LocalTerminalCommandRunner.h"
#include "terminal/ui/TerminalThemePreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cmath>

namespace obre {

namespace {

const QColor errorColor(0xF8, 0x71, 0x71);

QLabel *errorLabel(const QString &name, QWidget *parent)
{
    QLabel *label = SettingsForm::caption({}, parent, errorColor);
    label->setObjectName(name);
    label->hide();
    return label;
}

// A group heading inside a combo box: shown, never chosen.
void addComboHeading(QComboBox *box, const QString &text)
{
    box->addItem(text);
    auto *model = qobject_cast<QStandardItemModel *>(box->model());
    QStandardItem *item = model->item(box->count() - 1);
    item->setFlags(Qt::NoItemFlags);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
}

QWidget *labelledRow(const QString &label, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, row));
    layout->addStretch();
    layout->addWidget(control);
    return row;
}

} // namespace

TerminalSettingsView::TerminalSettingsView(TerminalPreferences &preferences, QWidget *parent)
    : QScrollArea(parent)
    , m_preferences(preferences)
{
    setObjectName(QStringLiteral("TerminalSettingsView"));
    setWindowTitle(QStringLiteral("Terminal"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setPalette(SettingsForm::darkPalette(palette()));
    setAutoFillBackground(true);
    build();
    connect(&m_preferences, &TerminalPreferences::changed, this, &TerminalSettingsView::refresh);
    refresh();
}

void TerminalSettingsView::build()
{
    auto *page = new QWidget(this);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(16, 16, 16, 16);
    auto *form = new QWidget(page);
    form->setFixedWidth(540);
    outer->addWidget(form, 0, Qt::AlignHCenter | Qt::AlignTop);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    // 1. Font.
    auto font = SettingsForm::section(QStringLiteral("Font"), QStringLiteral("textformat"), form);
    m_fontFamily = new QComboBox(font.widget);
    m_fontFamily->setObjectName(QStringLiteral("FontFamily"));
    m_fontFamily->addItems(fontFamilies);
    connect(m_fontFamily, &QComboBox::activated, this,
            [this](int index) { m_preferences.setFontFamily(fontFamilies.value(index)); });
    font.content->addWidget(labelledRow(QStringLiteral("Font family"), m_fontFamily, font.widget));
    auto *sizeRow = new QWidget(font.widget);
    auto *sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->addWidget(new QLabel(QStringLiteral("Font size"), sizeRow));
    m_fontSize = new QSlider(Qt::Horizontal, sizeRow);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setRange(9, 24);
    m_fontSize->setSingleStep(1);
    m_fontSize->setPageStep(1);
    connect(m_fontSize, &QSlider::valueChanged, this, [this](int points) { m_preferences.setFontSize(points); });
    sizeLayout->addWidget(m_fontSize, 1);
    m_fontSizeText = SettingsForm::caption({}, sizeRow);
    m_fontSizeText->setObjectName(QStringLiteral("FontSizeText"));
    m_fontSizeText->setWordWrap(false);
    m_fontSizeText->setFixedWidth(44);
    m_fontSizeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeLayout->addWidget(m_fontSizeText);
    font.content->addWidget(sizeRow);
    font.content->addWidget(SettingsForm::caption(
        QStringLiteral("DejaVu Sans Mono comes with OBRE. Powerlevel10k glyphs (branches, version-control icons) show "
                       "only with a Nerd Font installed on this computer and chosen here."),
        font.widget));
    column->addWidget(font.widget);

    // 2. Colour theme.
    auto theme = SettingsForm::section(QStringLiteral("Color theme"), QStringLiteral("paintpalette"), form);
    m_theme = new QComboBox(theme.widget);
    m_theme->setObjectName(QStringLiteral("Theme"));
    m_theme->setMinimumWidth(220);
    connect(m_theme, &QComboBox::activated, this, [this](int index) {
        const QString id = m_theme->itemData(index).toString();
        if (!id.isEmpty())
            m_preferences.setThemeId(id);
    });
    theme.content->addWidget(labelledRow(QStringLiteral("Theme"), m_theme, theme.widget));
    m_preview = new TerminalThemePreview(theme.widget);
    theme.content->addWidget(m_preview);
    auto *importRow = new QWidget(theme.widget);
    auto *importLayout = new QHBoxLayout(importRow);
    importLayout->setContentsMargins(0, 0, 0, 0);
    auto *import = new QPushButton(Symbols::icon(QStringLiteral("square.and.arrow.down.on.square")),
                                   QStringLiteral("Import from iTerm2 profiles…"), importRow);
    import->setObjectName(QStringLiteral("ImportITerm"));
    connect(import, &QPushButton::clicked, this, &TerminalSettingsView::chooseITermPreferences);
    importLayout->addWidget(import);
    importLayout->addStretch();
    m_clearImported = new QPushButton(QStringLiteral("Clear imported"), importRow);
    m_clearImported->setObjectName(QStringLiteral("ClearImported"));
    m_clearImported->setStyleSheet(QStringLiteral("QPushButton { color: #F87171; }"));
    connect(m_clearImported, &QPushButton::clicked, this, &TerminalSettingsView::clearImportedThemes);
    importLayout->addWidget(m_clearImported);
    theme.content->addWidget(importRow);
    theme.content->addWidget(SettingsForm::caption(
        QStringLiteral("Reads the com.googlecode.iterm2.plist you choose and lets you pick which of your iTerm2 "
                       "profiles to mirror. Read-only — your iTerm2 config is never modified. Background / "
                       "foreground / cursor / ANSI 0-15 all come across."),
        theme.widget));
    m_importError = errorLabel(QStringLiteral("ITermImportError"), theme.widget);
    theme.content->addWidget(m_importError);
    column->addWidget(theme.widget);

    // 3. Cursor and keys.
    auto cursor = SettingsForm::section(QStringLiteral("Cursor & keys"), QStringLiteral("cursorarrow"), form);
    m_cursorShape = new QComboBox(cursor.widget);
    m_cursorShape->setObjectName(QStringLiteral("CursorShape"));
    for (TerminalPreferences::CursorShape shape : allTerminalCursorShapes)
        m_cursorShape->addItem(displayName(shape), toRaw(shape));
    connect(m_cursorShape, &QComboBox::activated, this, [this](int index) {
        if (const auto shape = terminalCursorShapeFromRaw(m_cursorShape->itemData(index).toString()))
            m_preferences.setCursorShape(*shape);
    });
    cursor.content->addWidget(labelledRow(QStringLiteral("Cursor shape"), m_cursorShape, cursor.widget));
    m_blink = addSwitch(cursor.content, QStringLiteral("Blink"), QStringLiteral("Blink"),
                        &TerminalPreferences::setCursorBlink);
    m_optionAsMeta = addSwitch(cursor.content, QStringLiteral("Alt key as Meta (Esc prefix)"),
                               QStringLiteral("OptionAsMeta"), &TerminalPreferences::setOptionAsMeta);
    cursor.content->addWidget(SettingsForm::caption(
        QStringLiteral("iTerm-parity behavior: sends Esc before Alt-modified characters so Alt+b / Alt+f do "
                       "word-nav in shells that expect Meta."),
        cursor.widget));
    column->addWidget(cursor.widget);

    // 4. Powerlevel10k.
    auto p10k = SettingsForm::section(QStringLiteral("Powerlevel10k"), QStringLiteral("sparkles"), form);
    m_bundledP10k = addSwitch(p10k.content, QStringLiteral("Use OBRE's bundled Powerlevel10k for local terminals"),
                              QStringLiteral("BundledP10k"), &TerminalPreferences::setUseBundledP10k);
    p10k.content->addWidget(SettingsForm::caption(
        QStringLiteral("When on, local terminals start through OBRE's own start-up files, which run your ~/.zshrc "
                       "or ~/.profile first (aliases, PATH and environment stay) and let OBRE follow the working "
                       "folder. Powerlevel10k shows when it is installed for your shell. Turn off to start your "
                       "login shell untouched."),
        p10k.widget));
    p10k.content->addWidget(SettingsForm::divider(p10k.widget));
    auto *install = new QPushButton(Symbols::icon(QStringLiteral("arrow.down.circle")),
                                    QStringLiteral("Install Powerlevel10k on your login shell…"), p10k.widget);
    install->setObjectName(QStringLiteral("InstallP10k"));
    // The script runs as the user: it is staged in the user's private folder, where no other
    // account can put a file of its own in its place before it runs.
    connect(install, &QPushButton::clicked, this,
            [this] { installP10kOnLoginShell(AppPaths::runtimeDirectory()); });
    p10k.content->addWidget(install, 0, Qt::AlignLeft);
    p10k.content->addWidget(SettingsForm::caption(
        QStringLiteral("Downloads the pinned Powerlevel10k release, checks it and unpacks it for your login shell, in "
                       "a new local terminal tab where every command shows."),
        p10k.widget));
    m_installError = errorLabel(QStringLiteral("InstallP10kError"), p10k.widget);
    p10k.content->addWidget(m_installError);
    column->addWidget(p10k.widget);

    // 5. Advanced.
    auto advanced = SettingsForm::section(QStringLiteral("Advanced"), QStringLiteral("wrench.and.screwdriver"), form);
    m_alacEngine = addSwitch(advanced.content, QStringLiteral("Use Alacritty engine (experimental)"),
                             QStringLiteral("AlacEngine"), &TerminalPreferences::setUseAlacEngine);
    advanced.content->addWidget(SettingsForm::caption(
        QStringLiteral("Phase B of the engine swap. When this is on, new terminals mount the Alacritty-backed "
                       "AlacTerminalView in place of the standard terminal emulator view. That renderer is only a "
                       "stub for now: the engine wiring and its paint layer follow in later changes. Leave off "
                       "unless you're testing the migration seam."),
        advanced.widget));
    column->addWidget(advanced.widget);
    column->addStretch();
    setWidget(page);
}

QCheckBox *TerminalSettingsView::addSwitch(QVBoxLayout *content, const QString &text, const QString &name,
                                           void (TerminalPreferences::*set)(bool))
{
    QCheckBox *box = SettingsForm::switchBox(text, content->parentWidget());
    box->setObjectName(name);
    connect(box, &QCheckBox::clicked, this, [this, set](bool on) { (m_preferences.*set)(on); });
    content->addWidget(box);
    return box;
}

void TerminalSettingsView::refresh()
{
    const QSignalBlocker familyBlocker(m_fontFamily);
    m_fontFamily->setCurrentIndex(int(fontFamilies.indexOf(m_preferences.fontFamily())));

    const QSignalBlocker sizeBlocker(m_fontSize);
    const double size = m_preferences.fontSize();
    m_fontSize->setValue(std::isfinite(size) ? int(std::clamp(std::round(size), 9.0, 24.0)) : 13);
    m_fontSizeText->setText(std::isfinite(size) ? QStringLiteral("%1 pt").arg(qint64(std::trunc(size)))
                                                : QStringLiteral("— pt"));

    const QSignalBlocker themeBlocker(m_theme);
    m_theme->clear();
    addComboHeading(m_theme, QStringLiteral("Built-in"));
    for (const TerminalTheme &theme : TerminalTheme::builtIn())
        m_theme->addItem(theme.displayName, theme.id);
    const QList<TerminalTheme> &imported = m_preferences.importedThemes();
    if (!imported.isEmpty()) {
        addComboHeading(m_theme, QStringLiteral("Imported from iTerm2"));
        for (const TerminalTheme &theme : imported)
            m_theme->addItem(theme.displayName, theme.id);
    }
    m_theme->setCurrentIndex(m_theme->findData(m_preferences.themeId()));
    m_preview->setTheme(m_preferences.currentTheme());
    m_clearImported->setVisible(!imported.isEmpty());

    const QSignalBlocker shapeBlocker(m_cursorShape);
    m_cursorShape->setCurrentIndex(m_cursorShape->findData(toRaw(m_preferences.cursorShape())));
    m_blink->setChecked(m_preferences.cursorBlink());
    m_optionAsMeta->setChecked(m_preferences.optionAsMeta());
    m_bundledP10k->setChecked(m_preferences.useBundledP10k());
    m_alacEngine->setChecked(m_preferences.useAlacEngine());
}

void TerminalSettingsView::setItermImportError(std::optional<QString> message)
{
    m_itermImportError = std::move(message);
    m_importError->setText(m_itermImportError.value_or(QString()));
    m_importError->setVisible(m_itermImportError.has_value());
}

void TerminalSettingsView::applyImportedProfile(const ITermProfileSummary &profile)
{
    QList<TerminalTheme> themes = m_preferences.importedThemes();
    themes.removeIf([&](const TerminalTheme &theme) { return theme.id == profile.theme.id; });
    themes << profile.theme;
    m_preferences.setImportedThemes(themes);
    m_preferences.setThemeId(profile.theme.id);
    setItermImportError(std::nullopt);
}

void TerminalSettingsView::clearImportedThemes()
{
    m_preferences.setImportedThemes({});
    const QList<TerminalTheme> &builtIn = TerminalTheme::builtIn();
    const bool isBuiltIn = std::any_of(builtIn.cbegin(), builtIn.cend(),
                                       [&](const TerminalTheme &theme) { return theme.id == m_preferences.themeId(); });
    if (!isBuiltIn)
        m_preferences.setThemeId(defaultTerminalThemeId);
}

void TerminalSettingsView::chooseITermPreferences()
{
    auto *dialog = new QFileDialog(this, QStringLiteral("Choose iTerm2 Preferences"), QDir::homePath(),
                                   QStringLiteral("iTerm2 preferences (*.plist)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, &TerminalSettingsView::showITermImport);
    dialog->open();
}

void TerminalSettingsView::showITermImport(const QString &preferencesPath)
{
    auto *sheet = new ITermProfilePickerSheet(this, preferencesPath);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &ITermProfilePickerSheet::profileImported, this, &TerminalSettingsView::applyImportedProfile);
    connect(sheet, &ITermProfilePickerSheet::errorReported, this,
            [this](const QString &message) { setItermImportError(message); });
    sheet->open();
}

void TerminalSettingsView::installP10kOnLoginShell(const QString &folder)
{
    const auto command = writeP10kInstallScript(P10kInstallPin::fromSettings(UserDefaults::standard()), folder);
    if (!command)
        m_installerError = command.error();
    else if (!runInLocalTerminal(QStringLiteral("Powerlevel10k install"), *command + QLatin1Char('\n')))
        m_installerError =
            QStringLiteral("No main window is open to run the installer in. Run it yourself: ") + *command;
    else
        m_installerError.reset();
    m_installError->setText(m_installerError.value_or(QString()));
    m_installError->setVisible(m_installerError.has_value());
}

} // namespace obre

#include "moc_TerminalSettingsView.cpp"
