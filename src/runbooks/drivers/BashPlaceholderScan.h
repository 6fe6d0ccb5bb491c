#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <functional>

namespace obre {

// One placeholder of a bash script: how the text around it is quoted, and what bash does with
// the word it lands in beyond reading it as text.
struct BashPlaceholderUse {
    // Decides how a reference to the value is written in its place.
    enum class Quoting { bare, doubleQuoted, singleQuoted, ansiQuoted, comment, hereBody, quotedHereBody, arithmetic };

    // What a value must be where it stands. Data is safe as it is; the others hold for some
    // values only (a plain integer, a plain name, no leading "-", not a test operator); code
    // holds for none.
    enum Need : unsigned {
        data = 0,
        integer = 1u << 0,
        identifier = 1u << 1,
        notOption = 1u << 2,
        notTestOperator = 1u << 3,
        code = 1u << 4,
    };

    qsizetype start = 0; // at "{{"
    qsizetype end = 0;   // past "}}"
    QString name;        // between the braces
    QString variable;    // the variable its value goes in: one per name, "OBRE_V_<n>" by first use
    int line = 1;
    Quoting quoting = Quoting::bare;
    unsigned needs = data;
    QMap<unsigned, QString> why; // need → where it stands ("an arithmetic expression (line 4)")

    // The strictest need: code, or integer and identifier at once (no value is both), first.
    unsigned strictest() const;
};

// Every placeholder of `script` whose name `isPlaceholder` takes, in the order of the text. The
// script is read as bash reads it: quotes, expansions, here-documents, compound commands and
// which command each word belongs to. A word that bash evaluates (arithmetic, a variable's
// name, a command's text) puts its need on the placeholders in it, also through a variable
// the value is assigned to and through the output of a substitution. Programs other than bash
// are judged by what they are known to do with their arguments and input (an interpreter's
// program and code options, a shell behind a wrapper); a place the reading cannot show to be
// data, an argument of a program it does not know among them, is code.
QList<BashPlaceholderUse> scanBashPlaceholders(const QString &script,
                                               const std::function<bool(QStringView name)> &isPlaceholder);

} // namespace obre
