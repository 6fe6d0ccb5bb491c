#include "sessionimport/ui/ImportWizardParts.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/SheetParts.h"

#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <array>
#include <tuple>

namespace obre::importParts {

using sheetParts::alpha;

QString hex(const char *colour)
{
    return QLatin1StringView(colour);
}

QColor tint(const char *colour, double opacity)
{
    QColor c(hex(colour));
    c.setAlphaF(opacity);
    return c;
}

QFrame *box(QBoxLayout *content, const QString &fill, double fillOpacity, int radius, int padding,
            const QString &border, double borderOpacity)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("importBox"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("QFrame#importBox { background: %1; border: %2; border-radius: %3px; }")
                             .arg(alpha(fill, fillOpacity),
                                  border.isEmpty() ? QStringLiteral("none")
                                                   : QStringLiteral("1px solid ") + alpha(border, borderOpacity))
                             .arg(radius));
    // The frame's border already insets its contents: the padding is measured from the outer
    // edge, the border lying over it.
    const int inset = std::max(0, padding - (border.isEmpty() ? 0 : 1));
    content->setContentsMargins(inset, inset, inset, inset);
    frame->setLayout(content);
    return frame;
}

QFrame *noticeBox(const QString &symbolName, const QString &text, int padding, double opacity, int textSize,
                  const char *textColour)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *symbol = sheetParts::symbol(symbolName, hex(notice), 11);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(wrapped(text, textSize, textColour), 1);
    return box(row, hex(notice), opacity, 8, padding);
}

QLabel *wrapped(const QString &value, int pixelSize, const char *colour, QFont::Weight weight)
{
    QLabel *label = sheetParts::text(value, pixelSize, hex(colour), weight);
    label->setWordWrap(true);
    return label;
}

QPushButton *plainButton(const QString &title, int pixelSize, const char *colour, QFont::Weight weight)
{
    auto *button = new QPushButton(title);
    QFont font = button->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    button->setFont(font);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0; }"
                                         "QPushButton:focus { text-decoration: underline; }")
                              .arg(hex(colour)));
    return button;
}

namespace {

void styleFilled(QPushButton *button, const char *fill, QFont::Weight weight, int horizontal, int vertical,
                 int radius = 6, double pressedOpacity = 0.75, bool focusOutline = false)
{
    QFont font = button->font();
    font.setPixelSize(13);
    font.setWeight(weight);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    const QString focus = focusOutline ? QStringLiteral("QPushButton:focus { border: 1px solid white; }") : QString();
    button->setStyleSheet(QStringLiteral("QPushButton { color: black; background: %1; border: none; border-radius: %5px;"
                                         " padding: %3px %4px; }"
                                         "QPushButton:pressed { background: %2; }")
                              .arg(hex(fill), alpha(hex(fill), pressedOpacity))
                              .arg(vertical)
                              .arg(horizontal)
                              .arg(radius)
                          + focus);
}

} // namespace

// The CSV wizard's two styles draw no focus outline either: the forward button keeps the
// focus after its click and would stay outlined from step to step.
void stylePrimary(QPushButton *button)
{
    styleFilled(button, accent, QFont::Medium, 16, 7);
}

void styleScreenshotPrimary(QPushButton *button)
{
    // Its look follows the press alone: a button keeps the focus after its click (the footer's
    // forward button from step to step) and would otherwise stay outlined.
    styleFilled(button, accent, QFont::Medium, 16, 7, 8, 0.8, false);
}

void styleConfirm(QPushButton *button)
{
    styleFilled(button, success, QFont::DemiBold, 18, 8);
}

QVBoxLayout *scrollingStack(QWidget *step, int padding, int spacing)
{
    auto *outer = new QVBoxLayout(step);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    outer->addWidget(scrollingColumn(content));
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    return stack;
}

QScrollArea *scrollingColumn(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fillWithBackground(content);
    scroll->setWidget(content);
    return scroll;
}

void fillWithBackground(QWidget *widget)
{
    fillBackground(widget, QColor(hex(background)));
}

QFrame *separator(double opacity)
{
    auto *rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(alpha(QStringLiteral("#8A8A8A"), opacity)));
    return rule;
}

QString countColour(qint64 count, const char *colour)
{
    return hex(count > 0 ? colour : mutedText);
}

QVBoxLayout *labelled(const QString &label, QWidget *control)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(sheetParts::text(label, 9, hex(mutedText), QFont::DemiBold));
    column->addWidget(control);
    return column;
}

QLineEdit *editorField(const QString &placeholder, const QString &value)
{
    auto *edit = new QLineEdit(value);
    edit->setPlaceholderText(placeholder);
    edit->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: none; border-radius: 5px;"
                                       " padding: 5px 8px; font-size: 12px; }")
                            .arg(hex(primaryText), alpha(hex(line), 0.3)));
    return edit;
}

WizardHeader wizardHeader(const QString &symbolName, std::function<void()> close)
{
    auto *header = new QVBoxLayout;
    header->setContentsMargins(20, 16, 20, 12);
    header->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *firstLine = new QHBoxLayout;
    firstLine->setSpacing(8);
    firstLine->addWidget(sheetParts::symbol(symbolName, hex(accent), 14));
    QLabel *title = sheetParts::text({}, 15, hex(primaryText), QFont::DemiBold);
    firstLine->addWidget(title);
    firstLine->addStretch();
    titles->addLayout(firstLine);
    QLabel *subtitle = sheetParts::text({}, 11, hex(mutedText));
    titles->addWidget(subtitle);
    titleRow->addLayout(titles, 1);
    auto *closeButton = new QPushButton;
    closeButton->setFlat(true);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setAccessibleName(QStringLiteral("Close"));
    closeButton->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), QColor(hex(mutedText))));
    closeButton->setIconSize(QSize(16, 16));
    closeButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    QObject::connect(closeButton, &QPushButton::clicked, closeButton, [close = std::move(close)] { close(); });
    titleRow->addWidget(closeButton, 0, Qt::AlignTop);
    header->addLayout(titleRow);
    return {header, title, subtitle};
}

void installWizardKeys(QWidget *wizard, std::function<void()> paste, QPushButton *forward)
{
    auto *pasteKey = new QShortcut(QKeySequence::Paste, wizard, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    QObject::connect(pasteKey, &QShortcut::activated, wizard, [paste = std::move(paste)] { paste(); });
    auto *forwardKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), wizard, nullptr, nullptr,
                                     Qt::WidgetWithChildrenShortcut);
    QObject::connect(forwardKey, &QShortcut::activated, forward, [forward] {
        if (forward->isVisible() && forward->isEnabled())
            forward->click();
    });
    wizard->setFocusPolicy(Qt::StrongFocus);
    QTimer::singleShot(0, wizard, [wizard] {
        if (!wizard->isAncestorOf(QApplication::focusWidget()))
            wizard->setFocus();
    });
}

const char *environmentColour(EnvironmentID environment)
{
    switch (environment) {
    case EnvironmentID::dev:
        return "#48BB78";
    case EnvironmentID::staging:
        return "#4A90D9";
    case EnvironmentID::prod:
        return "#E74C3C";
    }
    return "#48BB78";
}

QString counted(qint64 count, const QString &word)
{
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QList<QLabel *> confirmSummary(QVBoxLayout *column, std::span<const ConfirmLine> lines, int minWidth, int maxWidth)
{
    column->addWidget(sheetParts::symbol(QStringLiteral("checkmark.shield"), hex(accent), 44), 0, Qt::AlignHCenter);
    column->addWidget(sheetParts::text(QStringLiteral("Ready to Import"), 18, hex(primaryText), QFont::DemiBold), 0,
                      Qt::AlignHCenter);
    auto *card = new QVBoxLayout;
    card->setSpacing(12);
    QList<QLabel *> numbers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i + 3 == lines.size())
            card->addWidget(separator(0.3));
        auto *row = new QHBoxLayout;
        row->addWidget(sheetParts::text(QLatin1StringView(lines[i].label), 12, hex(secondaryText)));
        row->addStretch();
        QLabel *number = sheetParts::text(QStringLiteral("0"), 13, hex(mutedText), QFont::DemiBold);
        number->setObjectName(QLatin1StringView(lines[i].label));
        row->addWidget(number);
        card->addLayout(row);
        numbers << number;
    }
    QFrame *summary = box(card, hex(background), 1, 10, 20);
    // As wide as the step allows up to the most, in the middle of what is left.
    summary->setMaximumWidth(maxWidth);
    summary->setMinimumWidth(minWidth);
    auto *middle = new QHBoxLayout;
    middle->addStretch();
    middle->addWidget(summary, 1);
    middle->addStretch();
    column->addLayout(middle);
    return numbers;
}

void showConfirmCount(QLabel *number, qint64 count, const char *colour)
{
    number->setText(QString::number(count));
    number->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(countColour(count, colour)));
}

QLabel *confirmNote(QVBoxLayout *column, int spacing)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addStretch();
    row->addWidget(sheetParts::symbol(QStringLiteral("terminal.fill"), hex(accent), 11));
    QLabel *note = sheetParts::text({}, 11, hex(mutedText));
    row->addWidget(note);
    row->addStretch();
    column->addLayout(row);
    return note;
}

QString confirmNoteText(SessionType type)
{
    return type == SessionType::rdp ? QStringLiteral("All sessions will be created as RDP sessions.")
                                    : QStringLiteral("All sessions will be created as SSH sessions.");
}

void importOutcome(QVBoxLayout *column, const std::optional<ImportCounts> &summary)
{
    const bool issues = summary && summary->failed > 0;
    const QString symbolName = issues ? QStringLiteral("exclamationmark.circle") : QStringLiteral("checkmark.circle.fill");
    QLabel *symbol = sheetParts::symbol(symbolName, hex(issues ? warning : success), 50);
    symbol->setObjectName(QStringLiteral("resultSymbol"));
    symbol->setAccessibleName(symbolName);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel *title = sheetParts::text(issues ? QStringLiteral("Import Completed with Issues")
                                            : QStringLiteral("Import Complete"),
                                     18, hex(primaryText), QFont::DemiBold);
    title->setObjectName(QStringLiteral("resultTitle"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    if (!summary)
        return;
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(16);
    tiles->addStretch();
    const std::array<std::tuple<const char *, qint64, const char *>, 4> entries{{
        {"Created", summary->created, success},
        {"Updated", summary->updated, notice},
        {"Skipped", summary->skipped, mutedText},
        {"Failed", summary->failed, failure},
    }};
    for (const auto &[label, count, colour] : entries) {
        // The number and its label as one stack in the tile's middle.
        auto *tile = new QVBoxLayout;
        tile->setSpacing(4);
        tile->setAlignment(Qt::AlignCenter);
        QLabel *number = sheetParts::text(QString::number(count), 28, countColour(count, colour), QFont::Bold);
        number->setObjectName(QLatin1StringView(label));
        tile->addWidget(number, 0, Qt::AlignHCenter);
        tile->addWidget(sheetParts::text(QLatin1StringView(label), 11, hex(mutedText)), 0, Qt::AlignHCenter);
        QFrame *frame = box(tile, hex(background), 1, 10, 0);
        frame->setFixedSize(90, 70);
        tiles->addWidget(frame);
    }
    tiles->addStretch();
    column->addLayout(tiles);
    if (issues) {
        QLabel *note = sheetParts::text(QStringLiteral("Failed rows had validation errors and were not imported."), 11,
                                        hex(mutedText));
        note->setObjectName(QStringLiteral("failureNote"));
        column->addWidget(note, 0, Qt::AlignHCenter);
    }
}

void holdPlaceOfUnmadeRows(QWidget *standIn, qsizetype count, int rowHeight)
{
    standIn->setFixedHeight(int(std::min<qsizetype>(count * rowHeight, QWIDGETSIZE_MAX)));
    standIn->setVisible(count > 0);
}

bool unmadeRowsNearSight(const QWidget &step, const QScrollArea &scroll, const QWidget &standIn)
{
    if (!step.isVisible() || !standIn.isVisible())
        return false;
    return standIn.y() <= scroll.verticalScrollBar()->value() + 2 * scroll.viewport()->height();
}

} // namespace obre::importParts
