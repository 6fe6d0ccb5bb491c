#pragma once

#include "runbooks/model/RunbookPipeline.h"

#include <QList>
#include <QMap>
#include <QString>

// The values an operator gives a run's inputs before it starts: what each field starts with,
// what keeps the run from starting, and the values the run is handed.
namespace obre::RunbookRunInputs {

struct Problem {
    QString key;
    QString message;

    bool operator==(const Problem &) const = default;
};

// The input's caption: its label, else its key.
QString caption(const RunbookInputVar &input);
// A field's first value: the last one given in this launch, else the input's default; a
// boolean without either is "false". A secret never starts with a value given before.
QString initialValue(const RunbookInputVar &input, const QMap<QString, QString> &previous);
// What keeps the values from starting a run, in the inputs' order, one per input at most: a
// required input left empty (one that Vault fills is not), a number that is none, a choice
// that is none of its options, a boolean other than "true" or "false".
QList<Problem> check(const QList<RunbookInputVar> &inputs, const QMap<QString, QString> &values);
// The values the run gets: the declared inputs' non-empty values, as typed. An empty field
// stays out, so the run falls back to the input's default.
QMap<QString, QString> runValues(const QList<RunbookInputVar> &inputs, const QMap<QString, QString> &values);

} // namespace obre::RunbookRunInputs
