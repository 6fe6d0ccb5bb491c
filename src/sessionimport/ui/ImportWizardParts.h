#pragma once

#include "model/EnvironmentID.h"
#include "model/SessionType.h"
#include "sessionimport/ImportBatch.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <span>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// What the import wizard's steps are drawn with: its palette, rounded boxes, notices and
// the two button styles.
namespace obre::importParts {

inline constexpr auto background = "#191A1B";
inline constexpr auto line = "#34373F";
inline constexpr auto accent = "#F59E0B";
inline constexpr auto primaryText = "#E8E8E8";
inline constexpr auto secondaryText = "#A0A0A0";
inline constexpr auto mutedText = "#6E6E6E";
inline constexpr auto success = "#34D399";
inline constexpr auto failure = "#F87171";
inline constexpr auto notice = "#60A5FA";
inline constexpr auto warning = "#FBBF24";
inline constexpr auto duplicate = "#FB923C";

QString hex(const char *colour);
// A palette colour at an opacity, for painting.
QColor tint(const char *colour, double opacity = 1);

// A rounded box filled with a colour at an opacity, with an optional 1-point border drawn
// inside; `content` is laid out in it with the padding.
QFrame *box(QBoxLayout *content, const QString &fill, double fillOpacity, int radius, int padding,
            const QString &border = {}, double borderOpacity = 0);
// The tinted notice of the steps: a symbol beside a wrapped text, on the notice colour.
QFrame *noticeBox(const QString &symbolName, const QString &text, int padding, double opacity, int textSize,
                  const char *textColour);
// A wrapped label.
QLabel *wrapped(const QString &value, int pixelSize, const char *colour, QFont::Weight weight = QFont::Normal);
// A borderless text button.
QPushButton *plainButton(const QString &title, int pixelSize, const char *colour,
                         QFont::Weight weight = QFont::Normal);
// Long row lists make their rows in batches as they come near sight; the rows not made yet
// are stood in for by one blank of their height, so the scroll range stays as it will be.
inline constexpr qsizetype rowBatch = 50;
// Sizes the stand-in for `count` rows not made yet, shown only while there are any.
void holdPlaceOfUnmadeRows(QWidget *standIn, qsizetype count, int rowHeight);
// Whether the stand-in has come within a screen of sight in the scroll area of a shown step.
bool unmadeRowsNearSight(const QWidget &step, const QScrollArea &scroll, const QWidget &standIn);
// Amber with black text ("Next: …", "Close") and green ("Import …").
void stylePrimary(QPushButton *button);
void styleConfirm(QPushButton *button);
// The screenshot wizard's amber button: the same look enabled or not, lighter while pressed.
void styleScreenshotPrimary(QPushButton *button);
// Fills the step with a scrolling column padded on every side; its layout comes back.
QVBoxLayout *scrollingStack(QWidget *step, int padding, int spacing);
// A vertically scrolling, see-through area around a step's content.
QScrollArea *scrollingColumn(QWidget *content);
// Paints the sheet's colour behind a widget that scrolls over it.
void fillWithBackground(QWidget *widget);
// A thin separator line at an opacity.
QFrame *separator(double opacity);
// The colour of a count: its own while above zero, muted at zero.
QString countColour(qint64 count, const char *colour);
// A row editor's field: a small label over its control.
QVBoxLayout *labelled(const QString &label, QWidget *control);
// A row editor's one-line text field: plain, with no edge, also while it has the focus.
QLineEdit *editorField(const QString &placeholder, const QString &value);
// The top of an import sheet: a symbol and the title, the subtitle under them, and the close
// button at the right. The caller adds the steps under it.
struct WizardHeader {
    QVBoxLayout *layout;
    QLabel *title;
    QLabel *subtitle;
};
WizardHeader wizardHeader(const QString &symbolName, std::function<void()> close);
// The sheet's keys: paste runs `paste`, Ctrl+Return presses `forward` while it shows and is
// enabled. The sheet takes the keys once it is up (the overlay around it takes them first).
void installWizardKeys(QWidget *wizard, std::function<void()> paste, QPushButton *forward);
// The colour of an environment's badges and chips.
const char *environmentColour(EnvironmentID environment);
// A confirm step's line: its caption and the colour of its number while above zero.
struct ConfirmLine {
    const char *label;
    const char *colour;
};
// The top of a confirm step: the shield, "Ready to Import", and the card of its lines (the
// last three under a separator) at a width between the two given. The numbers come back in
// the lines' order, each named by its caption.
QList<QLabel *> confirmSummary(QVBoxLayout *column, std::span<const ConfirmLine> lines, int minWidth, int maxWidth);
// Shows a confirm line's count, in its colour while above zero.
void showConfirmCount(QLabel *number, qint64 count, const char *colour);
// The note under a confirm step: the terminal symbol and the label that `confirmNoteText` fills.
QLabel *confirmNote(QVBoxLayout *column, int spacing);
// What kind of sessions the import creates.
QString confirmNoteText(SessionType type);
// The top of a result step: the outcome's symbol and title, then, once the import has run,
// its four counts in tiles and, when rows failed, why.
void importOutcome(QVBoxLayout *column, const std::optional<ImportCounts> &summary);
// "1 row" / "2 rows".
QString counted(qint64 count, const QString &word);

} // namespace obre::importParts
