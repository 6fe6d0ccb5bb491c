#include "runbooks/ui/RunbookRunInputsSheet.h"

#include "platform/ui/FilledBackground.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookRunInputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

constexpr int maxFieldsHeight = 420;
const QColor inputProblemRed = P::hex(QStringLiteral("#F87171"));

QPushButton *inputsSheetButton(const QString &text, const QString &style, QFont::Weight weight, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(P::font(12, weight));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

QString inputFieldStyle()
{
    return QStringLiteral("QLineEdit, QComboBox { color: %1; background: #202124; border: 1px solid %2; "
                          "border-radius: 5px; padding: 4px 6px; } QCheckBox { color: %1; }")
        .arg(P::primary.name(), P::line.name());
}

QWidget *makeInputField(const RunbookInputVar &input, const QString &value, QWidget *parent)
{
    switch (input.kind) {
    case RunbookInputVar::Kind::boolean: {
        auto *box = new QCheckBox(QStringLiteral("Yes"), parent);
        box->setChecked(value == u"true");
        return box;
    }
    case RunbookInputVar::Kind::choice:
        if (!input.options.isEmpty()) {
            auto *combo = new QComboBox(parent);
            if (!input.required || !input.options.contains(value))
                combo->addItem(QString());
            combo->addItems(input.options);
            combo->setCurrentText(value);
            return combo;
        }
        break;
    case RunbookInputVar::Kind::text:
    case RunbookInputVar::Kind::number:
    case RunbookInputVar::Kind::path:
    case RunbookInputVar::Kind::secret:
    case RunbookInputVar::Kind::targetPicker:
        break;
    }
    auto *line = new QLineEdit(value, parent);
    line->setFont(P::font(12));
    if (input.kind == RunbookInputVar::Kind::secret) {
        // Typed blind and kept from the clipboard; the value reaches the steps only.
        line->setEchoMode(QLineEdit::Password);
        line->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    if (input.kind == RunbookInputVar::Kind::number)
        line->setPlaceholderText(QStringLiteral("a number"));
    else if (input.defaultVaultRef)
        line->setPlaceholderText(QStringLiteral("empty: from Vault"));
    else if (input.defaultValue && !input.defaultValue->isEmpty() && input.kind != RunbookInputVar::Kind::secret)
        line->setPlaceholderText(*input.defaultValue);
    return line;
}

QString inputFieldValue(const QWidget *field)
{
    if (const auto *box = qobject_cast<const QCheckBox *>(field))
        return box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    if (const auto *combo = qobject_cast<const QComboBox *>(field))
        return combo->currentText();
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    return {};
}

} // namespace

RunbookRunInputsSheet::RunbookRunInputsSheet(QList<RunbookInputVar> inputs, const QMap<QString, QString> &previous,
                                             bool dryRun, Submit onSubmit, QWidget *parent)
    : QDialog(parent), m_inputs(std::move(inputs)), m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("runInputsSheet"));
    const QString title = dryRun ? QStringLiteral("Dry run inputs") : QStringLiteral("Run inputs");
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    fillBackground(this, P::background);
    setStyleSheet(inputFieldStyle());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(P::symbol(QStringLiteral("slider.horizontal.3"), P::accent, 18, this));
    titleRow->addWidget(P::label(title, 14, QFont::DemiBold, P::primary, this));
    titleRow->addStretch();
    column->addLayout(titleRow);
    QLabel *intro = P::label(QStringLiteral("This runbook asks for these values before it runs."), 12, QFont::Normal,
                             P::secondary, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    // Many inputs scroll; the sheet stays within a small window.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    fillBackground(form, P::background);
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 4, 0);
    fields->setSpacing(10);
    for (const RunbookInputVar &input : std::as_const(m_inputs)) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        QString caption = RunbookRunInputs::caption(input);
        if (input.required)
            caption += QStringLiteral(" *");
        QLabel *name = P::label(caption, 12, QFont::DemiBold, P::primary, form);
        name->setObjectName(QStringLiteral("caption:") + input.key);
        block->addWidget(name);
        QWidget *field = makeInputField(input, RunbookRunInputs::initialValue(input, previous), form);
        field->setObjectName(QStringLiteral("field:") + input.key);
        field->setAccessibleName(RunbookRunInputs::caption(input));
        name->setBuddy(field);
        block->addWidget(field);
        m_fields.insert(input.key, field);
        if (input.help && !input.help->isEmpty()) {
            QLabel *help = P::label(*input.help, 11, QFont::Normal, P::muted, form);
            help->setWordWrap(true);
            block->addWidget(help);
        }
        QLabel *problem = P::label(QString(), 11, QFont::Normal, inputProblemRed, form);
        problem->setObjectName(QStringLiteral("problem:") + input.key);
        problem->setWordWrap(true);
        problem->hide();
        block->addWidget(problem);
        m_problems.insert(input.key, problem);
        fields->addLayout(block);
    }
    fields->addStretch();
    scroll->setWidget(form);
    scroll->setMaximumHeight(maxFieldsHeight);
    m_scroll = scroll;
    fitFields();
    column->addWidget(scroll, 1);

    const QString cancelStyle =
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 5px; "
                       "padding: 5px 14px; }")
            .arg(P::secondary.name(), P::background.name(), P::line.name());
    const QString startStyle = QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                              "border-radius: 5px; padding: 5px 14px; }")
                                   .arg(P::actionOrange.name());
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    auto *cancel = inputsSheetButton(QStringLiteral("Cancel"), cancelStyle, QFont::Medium, this);
    cancel->setObjectName(QStringLiteral("cancelInputs"));
    cancel->setAutoDefault(false);
    m_start = inputsSheetButton(dryRun ? QStringLiteral("Dry Run") : QStringLiteral("Review Run"), startStyle,
                          QFont::DemiBold, this);
    m_start->setObjectName(QStringLiteral("startWithInputs"));
    m_start->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_start);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_start, &QPushButton::clicked, this, &RunbookRunInputsSheet::submit);
    if (!m_inputs.isEmpty())
        if (QWidget *first = m_fields.value(m_inputs.first().key))
            first->setFocus();
}

void RunbookRunInputsSheet::fitFields()
{
    QWidget *form = m_scroll->widget();
    form->layout()->activate();
    m_scroll->setMinimumHeight(std::min(maxFieldsHeight, form->sizeHint().height()));
    adjustSize();
}

QMap<QString, QString> RunbookRunInputsSheet::values() const
{
    QMap<QString, QString> values;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        values.insert(it.key(), inputFieldValue(it.value()));
    return values;
}

void RunbookRunInputsSheet::submit()
{
    const QMap<QString, QString> entered = values();
    const QList<RunbookRunInputs::Problem> problems = RunbookRunInputs::check(m_inputs, entered);
    for (QLabel *label : std::as_const(m_problems))
        label->hide();
    for (const RunbookRunInputs::Problem &problem : problems) {
        if (QLabel *label = m_problems.value(problem.key)) {
            label->setText(problem.message);
            label->show();
        }
    }
    if (!problems.isEmpty()) {
        // The sheet grows with the problems it now shows, as far as it may.
        fitFields();
        if (QWidget *field = m_fields.value(problems.first().key))
            field->setFocus();
        return;
    }
    const Submit onSubmit = m_onSubmit;
    const QMap<QString, QString> values = RunbookRunInputs::runValues(m_inputs, entered);
    accept();
    if (onSubmit)
        onSubmit(values);
}

} // namespace obre
