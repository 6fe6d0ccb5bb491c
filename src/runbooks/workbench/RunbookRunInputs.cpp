/*
 * Carries a run's input values from the form to the start of the run. initialValue fills each
 * field, check lists what is wrong with the typed values, and runValues picks out those to hand
 * over. runValues does no checking of its own, so check has to come first and return an empty
 * list. Nothing is stored here: the caller keeps the values, keyed by input key.
 */
#include "runbooks/workbench/RunbookRunInputs.h"

namespace obre::RunbookRunInputs {

QString caption(const RunbookInputVar &input)
{
    return input.label.isEmpty() ? input.key : input.label;
}

QString initialValue(const RunbookInputVar &input, const QMap<QString, QString> &previous)
{
    // The test is for the key, not for a non-empty value, so a field the operator cleared last
    // time starts empty again and does not go back to its default.
    if (input.kind != RunbookInputVar::Kind::secret && previous.contains(input.key))
        return previous.value(input.key);
    if (input.defaultValue)
        return *input.defaultValue;
    if (input.kind == RunbookInputVar::Kind::boolean)
        return QStringLiteral("false");
    return {};
}

QList<Problem> check(const QList<RunbookInputVar> &inputs, const QMap<QString, QString> &values)
{
    QList<Problem> problems;
    for (const RunbookInputVar &input : inputs) {
        const QString value = values.value(input.key);
        // An empty value is judged only on whether it may be empty; the checks by kind are
        // skipped, so an optional number left blank is no problem.
        if (value.isEmpty()) {
            // An empty default text does not count as filling a required input.
            const bool filled = input.defaultVaultRef || (input.defaultValue && !input.defaultValue->isEmpty());
            if (input.required && !filled)
                problems << Problem{input.key, caption(input) + QStringLiteral(" needs a value")};
            continue;
        }
        switch (input.kind) {
        case RunbookInputVar::Kind::number: {
            bool ok = false;
            value.trimmed().toDouble(&ok);
            // Values are handed on as typed, so blanks around a number are refused and not quietly
            // removed: " 5" is a problem, "5" and "1e3" are not.
            if (!ok || value.trimmed() != value)
                problems << Problem{input.key, caption(input) + QStringLiteral(" must be a number")};
            break;
        }
        case RunbookInputVar::Kind::choice:
            // A choice declared without options accepts any value, as no value could otherwise
            // pass.
            if (!input.options.isEmpty() && !input.options.contains(value))
                problems << Problem{input.key,
                                    caption(input) + QStringLiteral(" must be one of: ")
                                        + input.options.join(QStringLiteral(", "))};
            break;
        case RunbookInputVar::Kind::boolean:
            if (value != u"true" && value != u"false")
                problems << Problem{input.key, caption(input) + QStringLiteral(" must be true or false")};
            break;
        case RunbookInputVar::Kind::text:
        case RunbookInputVar::Kind::path:
        case RunbookInputVar::Kind::secret:
        case RunbookInputVar::Kind::targetPicker:
            break;
        }
    }
    return problems;
}

QMap<QString, QString> runValues(const QList<RunbookInputVar> &inputs, const QMap<QString, QString> &values)
{
    QMap<QString, QString> result;
    for (const RunbookInputVar &input : inputs) {
        // The loop goes over the declared inputs, so a value whose key no input declares never
        // reaches the run.
        const QString value = values.value(input.key);
        if (!value.isEmpty())
            result.insert(input.key, value);
    }
    return result;
}

} // namespace obre::RunbookRunInputs
