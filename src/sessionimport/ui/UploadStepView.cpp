/*
 * The first step of the CSV import: it takes the session type and a CSV, chosen as a file or
 * pasted, and reports how the parsing went. Input goes straight to the shared SSHImportState, and
 * nothing is parsed here. The state's changed signal leads to refresh, which sets the type
 * buttons, the drop zone and the error and success boxes from the state. Saving the template
 * stands apart from this and leaves the state alone.
 */
#include "sessionimport/ui/UploadStepView.h"

#include "platform/ui/PlainTextMessageBox.h"
#include "platform/ui/SheetParts.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportDropZone.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

namespace {

// One half of a two-part switch. Only the outer corners are rounded, so two halves laid side by
// side without spacing look like a single control.
QPushButton *segment(const QString &title, bool left)
{
    auto *button = new QPushButton(title);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    // The arguments fill the places by number: %4 takes the corner rules for this side, and %5,
    // the accent colour, serves both background and border when checked.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; padding: 3px 14px; %4 }"
                       "QPushButton:checked { color: black; background: %5; border-color: %5; }")
            .arg(hex(secondaryText), hex(background), hex(line),
                 left ? QStringLiteral("border-top-left-radius: 5px; border-bottom-left-radius: 5px;")
                      : QStringLiteral("border-top-right-radius: 5px; border-bottom-right-radius: 5px;"),
                 hex(accent)));
    return button;
}

QWidget *columnGuide()
{
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(sheetParts::symbol(QStringLiteral("questionmark.circle"), hex(mutedText), 11));
    heading->addWidget(sheetParts::text(QStringLiteral("CSV Column Guide"), 10, hex(secondaryText), QFont::DemiBold));
    heading->addStretch();
    column->addLayout(heading);
    // The descriptions are decoded as UTF-8 below because one contains a dash outside Latin-1,
    // while the column names are plain ASCII.
    static const std::array<std::pair<const char *, const char *>, 6> entries{{
        {"display_name", "Session name shown in the app"},
        {"host", "Hostname or IP address (required)"},
        {"port", "SSH port \u2014 usually 22"},
        {"username", "SSH login username"},
        {"environment", "DEV, STAGING, or PROD"},
        {"subgroup", "Optional category / grouping label"},
    }};
    auto *rows = new QVBoxLayout;
    rows->setSpacing(4);
    for (const auto &[name, description] : entries) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel *label = sheetParts::text(QLatin1StringView(name), 10, sheetParts::alpha(hex(accent), 0.85));
        // A fixed width for the names lines the descriptions up, since each row is a layout of its
        // own and shares no columns with the others.
        label->setFixedWidth(110);
        row->addWidget(label, 0, Qt::AlignTop);
        row->addWidget(sheetParts::text(QString::fromUtf8(description), 10, hex(mutedText)), 1);
        rows->addLayout(row);
    }
    column->addLayout(rows);
    return box(column, hex(background), 1, 8, 12, hex(line), 0.5);
}

} // namespace

UploadStepView::UploadStepView(SSHImportState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    QVBoxLayout *stack = scrollingStack(this, 24, 16);

    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(10);
    QLabel *typeLabel = sheetParts::text(QStringLiteral("SESSION TYPE"), 10, hex(mutedText), QFont::DemiBold);
    QFont spaced = typeLabel->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    typeLabel->setFont(spaced);
    typeRow->addWidget(typeLabel);
    typeRow->addStretch();
    m_ssh = segment(QStringLiteral("SSH"), true);
    m_rdp = segment(QStringLiteral("RDP"), false);
    // A button group is exclusive by default, so checking one type unchecks the other.
    auto *group = new QButtonGroup(this);
    group->addButton(m_ssh);
    group->addButton(m_rdp);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addWidget(m_ssh);
    segments->addWidget(m_rdp);
    typeRow->addLayout(segments);
    stack->addLayout(typeRow);
    // Connected to clicked and not to toggled: refresh calls setChecked, which emits toggled, and
    // that would write the type back into the state from within its own update.
    connect(m_ssh, &QPushButton::clicked, this, [this] { m_state.setSessionType(SessionType::ssh); });
    connect(m_rdp, &QPushButton::clicked, this, [this] { m_state.setSessionType(SessionType::rdp); });

    m_drop = new ImportDropZone(state);
    stack->addWidget(m_drop);
    connect(m_drop->browseButton(), &QPushButton::clicked, this, &UploadStepView::browse);

    auto *templateRow = new QHBoxLayout;
    templateRow->setSpacing(10);
    templateRow->addWidget(sheetParts::symbol(QStringLiteral("doc.text"), hex(mutedText), 12));
    auto *templateText = new QVBoxLayout;
    templateText->setSpacing(2);
    templateText->addWidget(sheetParts::text(QStringLiteral("CSV Template"), 11, hex(secondaryText), QFont::Medium));
    templateText->addWidget(sheetParts::text(
        QStringLiteral("Includes example rows and the expected columns for SSH bulk import."), 9, hex(mutedText)));
    templateRow->addLayout(templateText);
    templateRow->addStretch();
    auto *download = new QPushButton(QStringLiteral("Download Template"));
    download->setCursor(Qt::PointingHandCursor);
    download->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 5px;"
                                           " padding: 4px 9px; font-size: 11px; }"
                                           "QPushButton:focus { border: 1px solid %1; }")
                                .arg(hex(accent), sheetParts::alpha(hex(accent), 0.1)));
    connect(download, &QPushButton::clicked, this, &UploadStepView::downloadTemplate);
    templateRow->addWidget(download);
    stack->addWidget(box(templateRow, hex(background), 1, 8, 12));

    stack->addWidget(columnGuide());

    auto *errorRow = new QHBoxLayout;
    errorRow->setSpacing(10);
    errorRow->addWidget(sheetParts::symbol(QStringLiteral("xmark.circle.fill"), hex(failure), 14), 0, Qt::AlignTop);
    auto *errorText = new QVBoxLayout;
    errorText->setSpacing(2);
    errorText->addWidget(sheetParts::text(QStringLiteral("Failed to parse CSV"), 12, hex(failure), QFont::DemiBold));
    m_errorText = wrapped({}, 11, secondaryText);
    errorText->addWidget(m_errorText);
    errorRow->addLayout(errorText, 1);
    // Both boxes are created once and then only shown or hidden by refresh, so their place in the
    // column stays fixed.
    m_errorBox = box(errorRow, hex(failure), 0.07, 8, 12, hex(failure), 0.3);
    stack->addWidget(m_errorBox);

    auto *successRow = new QHBoxLayout;
    successRow->setSpacing(10);
    successRow->addWidget(sheetParts::symbol(QStringLiteral("checkmark.circle.fill"), hex(success), 14));
    auto *successText = new QVBoxLayout;
    successText->setSpacing(2);
    successText->addWidget(sheetParts::text(QStringLiteral("Parsed successfully"), 12, hex(success), QFont::DemiBold));
    m_successText = sheetParts::text({}, 11, hex(secondaryText));
    successText->addWidget(m_successText);
    successRow->addLayout(successText);
    successRow->addStretch();
    m_successName = sheetParts::text({}, 10, hex(mutedText));
    successRow->addWidget(m_successName);
    m_successBox = box(successRow, hex(success), 0.07, 8, 12, hex(success), 0.25);
    stack->addWidget(m_successBox);
    stack->addStretch();

    // Comes last because refresh uses every widget made above. The direct call shows what the
    // state already holds, for example when the user comes back to this step with a file loaded.
    connect(&m_state, &SSHImportState::changed, this, &UploadStepView::refresh);
    refresh();
}

void UploadStepView::refresh()
{
    // Any type other than RDP shows as SSH, so one of the two halves is always checked.
    m_ssh->setChecked(m_state.sessionType() != SessionType::rdp);
    m_rdp->setChecked(m_state.sessionType() == SessionType::rdp);
    // The drop zone is brought up to date from here, after each change of the state.
    m_drop->refresh();
    // Each box follows its own value in the state: with neither an error nor a result, as before
    // the first file, both stay hidden.
    m_errorBox->setVisible(m_state.parseError().has_value());
    m_errorText->setText(m_state.parseError().value_or(QString()));
    const auto &result = m_state.parseResult();
    m_successBox->setVisible(result.has_value());
    // The result may be read only when there is one. The texts from an earlier result may stay in
    // the labels, as their box is hidden then.
    if (result) {
        m_successText->setText(counted(result->rowCount, QStringLiteral("data row")) + QStringLiteral(" \u00B7 ")
                               + counted(result->headers.size(), QStringLiteral("column")) + QStringLiteral(" detected"));
        m_successName->setText(m_state.fileName());
    }
}

void UploadStepView::paste()
{
    const QString text = QApplication::clipboard()->text();
    // A clipboard without text, or with nothing but white space, is ignored, so a stray paste does
    // not replace a CSV already loaded. The trimming serves this test only; the text is passed on
    // as it was copied.
    if (text.trimmed().isEmpty())
        return;
    // Pasted text has no file behind it, so a fixed name is given in its place.
    m_state.loadText(text, QStringLiteral("clipboard.csv"));
}

void UploadStepView::browse()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose CSV File"), QString(),
                                                      QStringLiteral("Text files (*.csv *.txt *.tsv)"));
    // The path is empty when the dialog is cancelled, and what was loaded before then stays.
    if (!path.isEmpty())
        m_state.loadFile(path);
}

void UploadStepView::downloadTemplate()
{
    const QString path = QFileDialog::getSaveFileName(this, QString(), CSVParser::templateFileName(),
                                                      QStringLiteral("Text files (*.csv *.txt)"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save does
    // not leave an existing file at that path half overwritten.
    QSaveFile file(path);
    // The three steps run in order and stop at the first failure: write gives -1 on error, and
    // without a successful commit nothing is saved. Each failure falls through to the warning,
    // which takes its reason from the file object.
    if (file.open(QIODevice::WriteOnly) && file.write(CSVParser::templateText().toUtf8()) >= 0 && file.commit())
        return;
    // A closed panel alone would read as a saved template.
    showPlainWarning(this, QStringLiteral("Download Template"),
                     QStringLiteral("The template could not be saved: %1").arg(file.errorString()),
                     QStringLiteral("templateNotSaved"));
}

} // namespace obre

#include "moc_UploadStepView.cpp"
