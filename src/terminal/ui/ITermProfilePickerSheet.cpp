/*
 * Reads profiles from a preferences file, shows each as a row with its colours and hands the
 * picked one on through a signal. Showing the sheet, setting a path and choosing a file all lead
 * to loadProfiles(), which fills m_profiles and the list in the same order, so one row number fits
 * both. The Import button finds its profile by the id kept in the row, a double click by the row
 * number. Both end in importProfile(), which emits the profile and closes the dialog.
 */
#include "terminal/ui/ITermProfilePickerSheet.h"

#include "platform/ui/SettingsFormParts.h"
#include "terminal/ui/TerminalThemePreview.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

namespace {

// One profile: its name, then the 16 ANSI swatches and the "fg" chip.
class ProfileRow : public QWidget {
public:
    ProfileRow(const ITermProfileSummary &profile, QWidget *parent)
        : QWidget(parent)
        , m_theme(profile.theme)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(4);
        auto *name = new QLabel(profile.name, this);
        QFont font = name->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        name->setFont(font);
        name->setStyleSheet(QStringLiteral("color: #E8E8E8;"));
        column->addWidget(name);
        // Keeps a strip as tall as a swatch free under the name: paintEvent() draws there, and the
        // layout knows nothing of what it draws.
        column->addSpacing(14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Measured up from the bottom: 6 of margin and 14 of swatch, so a row 52 high starts its
        // swatches at 32.
        const int top = height() - 6 - 14;
        for (int i = 0; i < 16; ++i) {
            QPainterPath path;
            // Each step of 17 is a 14 wide swatch and a gap of 3; the last one, i = 15, runs from
            // 261 to 275.
            path.addRoundedRect(QRectF(6 + i * 17, top, 14, 14), 2, 2);
            painter.fillPath(path, m_theme.ansiColor(i));
        }
        QFont font = painter.font();
        font.setPixelSize(9);
        font.setWeight(QFont::DemiBold); // as the chip draws it, so the chip ends at the margin
        // The 8 is the chip's left and right padding of 4 each, passed below. Change them
        // together, or the chip leaves the right margin.
        const int chipWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("fg")) + 8;
        paintThemeChip(painter, {width() - 6 - chipWidth, top}, QStringLiteral("fg"), m_theme.foreground,
                       m_theme.background, 9, {4, 2, 4, 2}, 3);
    }

private:
    // A copy, because loadProfiles() replaces m_profiles while the old rows still exist.
    TerminalTheme m_theme;
};

} // namespace

// Only builds the widgets; the file is not read until the sheet is shown or a path is set.
ITermProfilePickerSheet::ITermProfilePickerSheet(QWidget *parent, const QString &preferencesPath)
    : QDialog(parent)
    , m_path(preferencesPath)
    , m_list(new QListWidget(this))
    , m_empty(new QWidget(this))
    , m_import(new QPushButton(QStringLiteral("Import"), this))
{
    setObjectName(QStringLiteral("ITermProfilePickerSheet"));
    setWindowTitle(QStringLiteral("Import iTerm2 Profile"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(500);
    setPalette(SettingsForm::darkPalette(palette()));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Import iTerm2 Profile"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // Buttons in a QDialog are auto-default: with the focus on this one, Enter would press it
    // instead of Import.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(cancel);
    column->addLayout(header);

    m_list->setObjectName(QStringLiteral("ITermProfileList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumHeight(260);
    m_list->setMaximumHeight(380);
    m_list->setStyleSheet(
        // A style sheet takes the widget off the sheet's palette: the dark colours are given here.
        QStringLiteral("QListWidget { background: #26282C; color: #E8E8E8; border: 1px solid rgba(128,128,128,77); "
                       "border-radius: 8px; }"));
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ITermProfilePickerSheet::updateImportButton);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        // row() gives -1 for an item the list does not hold, so the index is checked at both ends.
        if (row >= 0 && row < m_profiles.size())
            importProfile(m_profiles.at(row));
    });
    column->addWidget(m_list);

    auto *empty = m_empty;
    empty->setObjectName(QStringLiteral("ITermProfilesEmpty"));
    empty->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background on the panel; a bare rule would also apply to the
    // labels inside it.
    empty->setStyleSheet(
        QStringLiteral("#ITermProfilesEmpty { background: rgba(128,128,128,20); border-radius: 8px; }"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(16, 16, 16, 16);
    emptyColumn->setSpacing(8);
    auto *emptyTitle = new QLabel(QStringLiteral("No iTerm2 profiles found."), empty);
    QFont emptyFont = emptyTitle->font();
    emptyFont.setPixelSize(13);
    emptyFont.setWeight(QFont::DemiBold);
    emptyTitle->setFont(emptyFont);
    emptyTitle->setStyleSheet(QStringLiteral("color: #E8E8E8;"));
    emptyColumn->addWidget(emptyTitle);
    emptyColumn->addWidget(SettingsForm::caption(
        QStringLiteral("iTerm2 stores its profiles at ~/Library/Preferences/com.googlecode.iterm2.plist. The file "
                       "wasn't readable, or iTerm2 has never launched on this computer."),
        empty));
    column->addWidget(empty);
    empty->hide();

    auto *footer = new QHBoxLayout;
    // On Linux the iTerm2 file is usually copied over from a Mac: any property list may be chosen.
    auto *choose = new QPushButton(QStringLiteral("Choose File…"), this);
    choose->setObjectName(QStringLiteral("ChooseFile"));
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &ITermProfilePickerSheet::chooseFile);
    footer->addWidget(choose);
    footer->addStretch();
    m_import->setObjectName(QStringLiteral("Import"));
    m_import->setDefault(true);
    connect(m_import, &QPushButton::clicked, this, &ITermProfilePickerSheet::importSelected);
    footer->addWidget(m_import);
    column->addLayout(footer);
    // The list is still empty here, so Import starts disabled.
    updateImportButton();
}

void ITermProfilePickerSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The widget already counts as visible at this point, so loadProfiles() also fits the sheet's
    // height.
    loadProfiles();
}

// Reads at once, even while the sheet is hidden; showing it later reads the file again.
void ITermProfilePickerSheet::setPreferencesPath(const QString &path)
{
    m_path = path;
    loadProfiles();
}

void ITermProfilePickerSheet::loadProfiles()
{
    m_profiles = loadITermProfiles(m_path);
    m_list->clear();
    for (const ITermProfileSummary &profile : std::as_const(m_profiles)) {
        // Passing the list to the constructor appends the item, which keeps the rows in the order
        // of m_profiles.
        auto *item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, profile.id);
        // The view takes the row height from the item, not from the widget set on it; without this
        // hint the swatches would not get their room.
        item->setSizeHint(QSize(0, 52));
        m_list->setItemWidget(item, new ProfileRow(profile, m_list));
    }
    m_list->setVisible(!m_profiles.isEmpty());
    m_empty->setVisible(m_profiles.isEmpty());
    // The sheet takes the height of what it now shows.
    if (isVisible())
        adjustSize();
    if (!m_profiles.isEmpty())
        m_list->setCurrentRow(0);
    // Covers the empty result too, where no row gets selected above.
    updateImportButton();
    // Comes last, so a directly connected receiver finds the list, the empty panel and the button
    // already up to date.
    if (m_profiles.isEmpty())
        emit errorReported(iTermProfilesUnreadableMessage(m_path));
}

// An empty string means that nothing is selected; updateImportButton() and importSelected() rely
// on that.
QString ITermProfilePickerSheet::selectedId() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(Qt::UserRole).toString();
}

// Selects the first row with this id. An unknown id clears the selection, which disables Import
// through itemSelectionChanged.
void ITermProfilePickerSheet::setSelectedId(const QString &id)
{
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(Qt::UserRole).toString() == id) {
            m_list->setCurrentRow(row);
            return;
        }
    }
    m_list->clearSelection();
}

void ITermProfilePickerSheet::updateImportButton()
{
    m_import->setEnabled(!selectedId().isEmpty());
}

void ITermProfilePickerSheet::importSelected()
{
    // Checked again because this method is public and can be called without the button, whatever
    // its enabled state.
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    const auto found = std::find_if(m_profiles.cbegin(), m_profiles.cend(),
                                    [&](const ITermProfileSummary &profile) { return profile.id == id; });
    if (found == m_profiles.cend())
        return;
    importProfile(*found);
}

void ITermProfilePickerSheet::importProfile(const ITermProfileSummary &profile)
{
    // Emitted before accept(), so directly connected receivers have the profile before the dialog
    // reports that it finished.
    emit profileImported(profile);
    accept();
}

void ITermProfilePickerSheet::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose an iTerm2 Preferences File"), m_path,
                                                      QStringLiteral("Property lists (*.plist);;All files (*)"));
    // A cancelled file dialog returns an empty path: the current path, list and selection then
    // stay as they are.
    if (!path.isEmpty())
        setPreferencesPath(path);
}

} // namespace obre

#include "moc_ITermProfilePickerSheet.cpp"
