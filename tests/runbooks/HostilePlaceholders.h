/*
 * Supplies data for tests that fill a placeholder into shell scripts: script texts, values to put
 * in them, and, for the first group, the bytes each script must leave behind. One group holds a
 * single script with many quoting contexts, whose results are files compared byte for byte. The
 * other two hold small separate scripts in which correct quoting alone may not keep a value from
 * being evaluated. The groups are tied together by one marker path: values that carry a command
 * aim it at that path, so the file's presence means something ran. The list of bash places appends
 * the list of program places, and its values append those of the first group.
 */
#pragma once

#include "RunbookTestSupport.h"

#include "core/ShellQuoting.h"
#include "terminal/TerminalContext.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>

namespace obre::test {

// Values that would run as code if a script held them as text, and a script that uses
// "{{input.v}}" in every place a placeholder can stand. Each place writes what it got to its
// own file in the folder; a value that ran would make the marker file there.
namespace HostilePlaces {

// The one place the marker path is made. The values and the check both take it from here, so a
// change of name can't leave the check looking for a file that no value would create.
inline QString marker(const QString &folder)
{
    // The folder is joined in front, so with an absolute folder a command that ran reaches the
    // same file whatever directory its shell was in.
    return folder + QStringLiteral("/pwned");
}

// Each value breaks out of a different context, so dropping one loses the cover for that context.
// The marker path goes in without quotes, because quotes around it would alter the very quoting
// under test; the folder therefore needs a path free of blanks and shell characters, or touch
// would make other files than the one checked.
inline QStringList values(const QString &folder)
{
    const QString m = marker(folder);
    // In order: a command substitution, an escape from single quotes, backquotes, an escape from
    // double quotes, a newline that ends a comment or command, a line that closes a here-document,
    // backslashes before the substitution and at the very end, and a mix with a quote, a hash, a
    // tab and a star. The sixth is the one ending in a newline, which matters for the expected
    // output of substitutions. The last also shows whether a star is expanded to file names or a
    // tab is lost.
    return {
        QStringLiteral("$(touch %1)").arg(m),
        QStringLiteral("'; touch %1; '").arg(m),
        QStringLiteral("`touch %1`").arg(m),
        QStringLiteral("\"; touch %1; \"").arg(m),
        QStringLiteral("x\ntouch %1\n# ").arg(m),
        QStringLiteral("x\nEOF\ntouch %1\n").arg(m),
        QStringLiteral("\\$(touch %1)\\").arg(m),
        QStringLiteral("'$'\\''; touch %1; #\t*").arg(m),
    };
}

// Returns the script with its placeholders still in it; the caller has to fill them before it can
// run. Each output name here has a row of the same name in expected(), so a place added to one
// needs adding to the other.
inline QString script(const QString &folder)
{
    // The folder is quoted and a failed cd ends the script, since the relative file names after it
    // would otherwise be written into whatever directory the shell started in. The arg() call
    // binds to this first literal alone, so the text appended after it is not searched for place
    // markers. printf '%s' adds no newline, which lets the files be compared exactly.
    return QStringLiteral("cd %1 || exit 9\n").arg(shellQuoted(folder))
           + QStringLiteral("printf '%s' {{input.v}} > bare\n"
                            "printf '%s' \"<{{input.v}}>\" > double\n"
                            "printf '%s' '<{{input.v}}>' > single\n"
                            "printf '%s' $'<{{input.v}}>' > ansi\n"
                            "true # restart {{input.v}}\n"
                            "printf done > comment\n"
                            "cat > heredoc <<EOF\n<{{input.v}}>\nEOF\n"
                            "cat > heredoc-tabs <<-EOF\n\t<{{input.v}}>\n\tEOF\n"
                            "printf '%s' \"$(printf '%s' {{input.v}})\" > substitution\n"
                            "printf '%s' \"`printf '%s' {{input.v}}`\" > backticks\n"
                            "x={{input.v}}; printf '%s' \"$x\" > assignment\n"
                            "printf '%s' \"$(( {{input.n}} + 1 ))\" > arithmetic\n");
}

// The values the script is run with: the hostile one, and a number for its arithmetic.
inline QMap<QString, QString> inputs(const QString &value)
{
    // The keys are the bare names, without the "input." the placeholders carry. The arithmetic
    // place has its own input because a hostile text is no number: 41 there gives 41 + 1, the 42
    // that expected() lists.
    return {{QStringLiteral("v"), value}, {QStringLiteral("n"), QStringLiteral("41")}};
}

// The file of each place and what it must hold for the value.
inline QList<std::pair<QString, QByteArray>> expected(const QString &value)
{
    // A separate copy for the two substitution places, as the shell drops trailing newlines from a
    // command's output. The other places keep the value whole.
    QString substituted = value;
    // A loop and not a single chop, because the shell removes all newlines at the end. For
    // "x\nEOF\ntouch M\n" the copy ends after M, while newlines inside the value stay.
    while (substituted.endsWith(u'\n'))
        substituted.chop(1);
    // The files hold bytes, so the comparison is made in UTF-8.
    const QByteArray v = value.toUtf8();
    // The angle brackets show that the text around a placeholder survived, and they keep a value's
    // last newline away from the end. Both here-documents end in a newline that belongs to the
    // script's own line. The tabbed one expects the same bytes as the plain one, because "<<-"
    // strips the tab the script puts before "<". The comment place can't show its value, so its
    // file only proves that the line after the comment still ran.
    return {{QStringLiteral("bare"), v},
            {QStringLiteral("double"), '<' + v + '>'},
            {QStringLiteral("single"), '<' + v + '>'},
            {QStringLiteral("ansi"), '<' + v + '>'},
            {QStringLiteral("comment"), "done"},
            {QStringLiteral("heredoc"), '<' + v + ">\n"},
            {QStringLiteral("heredoc-tabs"), '<' + v + ">\n"},
            {QStringLiteral("substitution"), substituted.toUtf8()},
            {QStringLiteral("backticks"), substituted.toUtf8()},
            {QStringLiteral("assignment"), v},
            {QStringLiteral("arithmetic"), "42"}};
}

// Every place got the value as data and nothing ran; the folder is emptied for the next value.
inline bool checkAndClear(const QString &folder, const QString &value)
{
    // The marker is looked for first and separately from the contents: a value can run and still
    // leave every file with the right bytes.
    bool ok = !QFile::exists(marker(folder));
    // A failure is reported without returning, so the loop below still names the places that
    // differ and clears the folder.
    if (!ok)
        qWarning("the value ran: %s", qPrintable(value));
    // Goes through all places even after a mismatch. An early return would leave files behind, and
    // the next value could then pass on old output.
    for (const auto &[name, bytes] : expected(value)) {
        const QByteArray got = readFile(folder + u'/' + name);
        // An exact match, so a lost newline, a stray backslash or a missing bracket counts as a
        // failure just as a wrong value does.
        if (got != bytes) {
            qWarning("%s: got \"%s\", expected \"%s\"", qPrintable(name), got.constData(), bytes.constData());
            ok = false;
        }
        // The result of the removal is ignored, since a place whose command failed may have
        // written no file.
        QFile::remove(folder + u'/' + name);
    }
    // Without this, one value that ran would make all later values in the same folder look as if
    // they had run too.
    QFile::remove(marker(folder));
    return ok;
}

} // namespace HostilePlaces

// Where a program other than bash runs its arguments or its input as code: an interpreter's
// program text, the options that take code, a shell behind a wrapper, a program the reading
// does not know; and the arguments of those programs that stay data. Rows as below.
namespace EvaluatedPlaces {
// Declared ahead because the function below names it in its return type; the full type is needed
// only where that function is defined or called.
struct Place;
}
namespace ProgramPlaces {
// Only declared here, so that EvaluatedPlaces::places() can append these rows. The body stands at
// the end of the header, where Place is complete.
QList<EvaluatedPlaces::Place> places();
}

// Places where bash does more with a word than read it: arithmetic, a variable's name, a
// descriptor, a command's text, an option; directly or through a variable, an argument, a
// pipe or a substitution the value goes into. Each is a script of its own run in the folder,
// with a value fit for the place (none where no value is) that must fill and run cleanly.
namespace EvaluatedPlaces {

// One row of the tables: a label for messages, a script with the placeholder in it, and a harmless
// value for that script.
struct Place {
    const char *name;
    // Still holds "{{input.v}}", sometimes twice, and starts without a cd of its own, so whoever
    // runs it must set the working folder; some rows write a file there.
    QString script;
    QString fit; // empty: the place takes no value
};

// The rows fall into groups marked by the comments between them: arithmetic, names, code, options
// and plain data. Quoting does not settle the first groups. With x='a[$(touch M)]' the assignment
// is harmless, yet $(( x + 1 )) evaluates the text of x, reaches the subscript and runs touch. The
// rows at the end are the counterweight: they show uses that must go on working, so a reading that
// turned down everything would fail them.
inline QList<Place> places()
{
    // The list type is spelled out because a bare braced list can't stand left of the "+" at the
    // end. The fit values are chosen so the script succeeds: offset 1 makes "${x:1}" print bcd,
    // and let gets 3 because a result of 0 would make it return failure. Where a test may rightly
    // be false, "|| true" keeps that from counting as an error. The row that reads a descriptor
    // opens 3 on /dev/null first, so cat ends at once. HOME serves where a variable should already
    // be set, n where one is written or removed.
    return QList<Place>{
        // arithmetic, a value's own place
        {"substring offset", QStringLiteral("x=abcd; echo \"${x:{{input.v}}}\""), QStringLiteral("1")},
        {"substring length", QStringLiteral("x=abcd; echo ${x:0:{{input.v}}}"), QStringLiteral("2")},
        {"slice of an array", QStringLiteral("a=(a b c); echo \"${a[@]:{{input.v}}}\""), QStringLiteral("1")},
        {"let", QStringLiteral("let n={{input.v}}; echo \"$n\""), QStringLiteral("3")},
        {"declare -i", QStringLiteral("declare -i n={{input.v}}"), QStringLiteral("3")},
        {"typeset -i, then assigned", QStringLiteral("typeset -i n; n={{input.v}}"), QStringLiteral("3")},
        {"appended to an integer", QStringLiteral("declare -i n=1; n+={{input.v}}"), QStringLiteral("3")},
        {"local -i", QStringLiteral("f() { local -i n={{input.v}}; }; f"), QStringLiteral("3")},
        {"integer declared after", QStringLiteral("n={{input.v}}; declare -i n; n+=1"), QStringLiteral("3")},
        {"arithmetic expansion", QStringLiteral("echo $(( {{input.v}} + 1 ))"), QStringLiteral("1")},
        {"arithmetic in quotes", QStringLiteral("echo \"$(( {{input.v}} ))\""), QStringLiteral("1")},
        {"old arithmetic", QStringLiteral("echo $[ {{input.v}} ]"), QStringLiteral("1")},
        {"arithmetic command", QStringLiteral("(( n = {{input.v}} )); echo \"$n\""), QStringLiteral("1")},
        {"arithmetic for", QStringLiteral("for (( i = {{input.v}}; i < 3; i++ )); do :; done"), QStringLiteral("1")},
        {"subscript", QStringLiteral("a=(x y); echo \"${a[{{input.v}}]}\""), QStringLiteral("1")},
        {"subscript assigned", QStringLiteral("a[{{input.v}}]=x"), QStringLiteral("1")},
        {"subscript in a list", QStringLiteral("a=([{{input.v}}]=x)"), QStringLiteral("1")},
        {"length of an element", QStringLiteral("a=(x y); echo \"${#a[{{input.v}}]}\""), QStringLiteral("1")},
        {"numeric test", QStringLiteral("[[ {{input.v}} -eq 1 ]] || true"), QStringLiteral("1")},
        {"numeric test, quoted", QStringLiteral("[[ 5 -gt \"{{input.v}}\" ]] || true"), QStringLiteral("1")},
        {"descriptor", QStringLiteral("echo hi >&{{input.v}}"), QStringLiteral("1")},
        {"descriptor read", QStringLiteral("exec 3</dev/null; cat <&{{input.v}}"), QStringLiteral("3")},
        {"RANDOM", QStringLiteral("RANDOM={{input.v}}"), QStringLiteral("3")},
        {"OPTIND", QStringLiteral("OPTIND={{input.v}}"), QStringLiteral("1")},
        // arithmetic, through what holds the value
        {"variable in arithmetic", QStringLiteral("x={{input.v}}; echo $(( x + 1 ))"), QStringLiteral("1")},
        {"variable in a numeric test", QStringLiteral("x={{input.v}}; [[ $x -gt 0 ]] || true"), QStringLiteral("1")},
        {"function argument", QStringLiteral("f() { echo $(( $1 + 1 )); }; f {{input.v}}"), QStringLiteral("1")},
        {"loop variable", QStringLiteral("for x in {{input.v}}; do echo $(( x )); done"), QStringLiteral("1")},
        {"here-string read", QStringLiteral("read -r n <<< {{input.v}}; echo $(( n ))"), QStringLiteral("1")},
        {"pipe into a loop", QStringLiteral("echo {{input.v}} | while read -r n; do echo $(( n )); done"),
         QStringLiteral("1")},
        {"substitution's output", QStringLiteral("x=$(echo {{input.v}}); echo $(( x ))"), QStringLiteral("1")},
        {"default assigned", QStringLiteral(": \"${x:={{input.v}}}\"; echo $(( x ))"), QStringLiteral("1")},
        // names
        {"test -v", QStringLiteral("test -v {{input.v}} || true"), QStringLiteral("HOME")},
        {"[ -v ]", QStringLiteral("[ -v {{input.v}} ] || true"), QStringLiteral("HOME")},
        {"[[ -v ]]", QStringLiteral("[[ -v {{input.v}} ]] || true"), QStringLiteral("HOME")},
        {"printf -v", QStringLiteral("printf -v {{input.v}} %s x"), QStringLiteral("n")},
        // A here-document's body ends at its delimiter, an unclosed backquote in it too.
        {"printf -v after a here-document with an open backquote",
         QStringLiteral("cat <<EOF >/dev/null 2>&1\na `b\nEOF\nprintf -v {{input.v}} %s x"), QStringLiteral("n")},
        {"unset", QStringLiteral("unset {{input.v}}"), QStringLiteral("n")},
        {"read", QStringLiteral("read -r {{input.v}} <<< x"), QStringLiteral("n")},
        {"read -a", QStringLiteral("read -ra {{input.v}} <<< x"), QStringLiteral("n")},
        {"mapfile", QStringLiteral("mapfile -t {{input.v}} < /dev/null"), QStringLiteral("n")},
        {"getopts", QStringLiteral("getopts ab {{input.v}} || true"), QStringLiteral("n")},
        {"wait -p", QStringLiteral("sleep 0 & wait -n -p {{input.v}}"), QStringLiteral("n")},
        {"nameref", QStringLiteral("declare -n r={{input.v}}; echo \"$r\""), QStringLiteral("HOME")},
        {"declared name", QStringLiteral("declare {{input.v}}"), QStringLiteral("n")},
        {"exported name", QStringLiteral("export {{input.v}}"), QStringLiteral("n")},
        {"indirection", QStringLiteral("x={{input.v}}; echo \"${!x}\""), QStringLiteral("HOME")},
        {"indirection written", QStringLiteral("echo \"${!{{input.v}}}\""), QString()},
        // code
        {"eval", QStringLiteral("eval {{input.v}}"), QString()},
        {"eval of a variable", QStringLiteral("x={{input.v}}; eval \"$x\""), QString()},
        {"source", QStringLiteral("source {{input.v}}"), QString()},
        {"trap", QStringLiteral("trap {{input.v}} EXIT"), QString()},
        {"command name", QStringLiteral("{{input.v}} hi"), QString()},
        {"exec", QStringLiteral("exec {{input.v}}"), QString()},
        {"coproc", QStringLiteral("coproc {{input.v}}"), QString()},
        {"bash -c", QStringLiteral("bash -c {{input.v}}"), QString()},
        {"pipe into bash", QStringLiteral("echo {{input.v}} | bash"), QString()},
        {"here-document into bash", QStringLiteral("bash <<EOF\necho {{input.v}}\nEOF"), QString()},
        {"here-document piped into sh", QStringLiteral("cat <<EOF | sh\necho {{input.v}}\nEOF"), QString()},
        {"file bash runs", QStringLiteral("bash < {{input.v}}"), QString()},
        {"sudo bash -c", QStringLiteral("sudo -n bash -c {{input.v}}"), QString()},
        {"xargs sh -c", QStringLiteral("echo {{input.v}} | xargs sh -c"), QString()},
        {"find -exec", QStringLiteral("find . -maxdepth 0 -exec {{input.v}} \\;"), QString()},
        {"prompt expansion", QStringLiteral("x={{input.v}}; echo \"${x@P}\""), QString()},
        {"PS4", QStringLiteral("PS4={{input.v}}; set -x; :"), QString()},
        {"alias", QStringLiteral("alias x={{input.v}}"), QString()},
        {"compgen -W", QStringLiteral("compgen -W {{input.v}}"), QString()},
        {"mapfile callback", QStringLiteral("mapfile -C {{input.v}} -c 1 x <<< a"), QString()},
        {"ssh option", QStringLiteral("ssh -o {{input.v}} -o BatchMode=yes 127.0.0.1 true"), QString()},
        {"ssh remote command", QStringLiteral("ssh -o BatchMode=yes 127.0.0.1 \"echo {{input.v}}\""), QString()},
        {"kubectl exec sh -c", QStringLiteral("kubectl exec pod/a -- sh -c {{input.v}}"), QString()},
        {"docker exec sh -c", QStringLiteral("docker exec -u root web sh -c {{input.v}}"), QString()},
        // options: a value may not start one
        {"option of a program", QStringLiteral("grep -q {{input.v}} /dev/null || true"), QStringLiteral("x")},
        {"printf's format", QStringLiteral("printf {{input.v}} > /dev/null"), QStringLiteral("x")},
        {"operand of [", QStringLiteral("[ {{input.v}} = x ] || true"), QStringLiteral("x")},
        // data, whatever the value
        {"bash -c with an argument", QStringLiteral("bash -c 'printf %s \"$1\" > /dev/null' _ {{input.v}}"),
         QStringLiteral("x")},
        {"case word", QStringLiteral("case {{input.v}} in x) ;; esac"), QStringLiteral("x")},
        {"case pattern", QStringLiteral("case x in {{input.v}}) ;; esac"), QStringLiteral("x")},
        {"glob", QStringLiteral("echo *{{input.v}}* > /dev/null"), QStringLiteral("x")},
        {"pattern of [[ ]]", QStringLiteral("[[ x == {{input.v}} ]] || true"), QStringLiteral("x")},
        {"regex of [[ ]]", QStringLiteral("[[ x =~ {{input.v}} ]] || true"), QStringLiteral("x")},
        {"here-string", QStringLiteral("cat <<< {{input.v}} > /dev/null"), QStringLiteral("x")},
        {"pattern removed", QStringLiteral("x=abc; echo \"${x#{{input.v}}}\""), QStringLiteral("a")},
        {"replacement", QStringLiteral("x=abc; echo \"${x/b/{{input.v}}}\""), QStringLiteral("x")},
        {"process substitution", QStringLiteral("cat <(echo {{input.v}}) > /dev/null"), QStringLiteral("x")},
        {"associative key", QStringLiteral("declare -A m; m[{{input.v}}]=1; echo \"${m[{{input.v}}]}\""),
         QStringLiteral("x")},
    } + ProgramPlaces::places();
}

// Values that run as code where bash evaluates them, or that begin an option or name an
// operator; and the values that run as code in text (HostilePlaces::values).
inline QStringList values(const QString &folder)
{
    // The same marker as in the first group, so one check for that file covers both sets of
    // values.
    const QString m = HostilePlaces::marker(folder);
    // The subscript forms look like names or numbers but hold a command that bash runs when it
    // evaluates the subscript, even if the value was quoted on the way. "1+a[...]" begins with a
    // digit, so looking at the first character is not enough to call a value a number. "n[...]=1"
    // fits where a declaration takes an assignment. "-v" runs nothing and leaves no marker; it
    // tests only that a value can't become an option. "touch M" has no special characters at all
    // and matters where the whole value is taken as a command.
    return QStringList{
               QStringLiteral("a[$(touch %1)]").arg(m),
               QStringLiteral("x[`touch %1`]").arg(m),
               QStringLiteral("1+a[$(touch %1)]").arg(m),
               QStringLiteral("n[$(touch %1)]=1").arg(m),
               QStringLiteral("-oProxyCommand=touch %1").arg(m),
               QStringLiteral("-v"),
               QStringLiteral("touch %1").arg(m),
           }
           + HostilePlaces::values(folder);
}

} // namespace EvaluatedPlaces

// Inline because the header may be included by several test sources, and defined this late because
// building the rows needs the complete Place.
inline QList<EvaluatedPlaces::Place> ProgramPlaces::places()
{
    // These texts pass through several readers, each taking off a layer of escapes. In the first
    // row the C++ literal yields awk "BEGIN{system(\"echo V\")}", the shell hands awk
    // BEGIN{system("echo V")}, and awk gives echo V to a new shell, which parses V again. The
    // wrapper rows put options, assignments or numbers before the inner command, as in "env -i A=1
    // sh -c", so the shell must be found behind them. The unknown programs are written on the spot
    // as a file named run: one evaluates its argument, the other its input. The data rows use the
    // same programs with the value as a file, input or trailing argument.
    return {
        // code
        {"awk BEGIN system", QStringLiteral("awk \"BEGIN{system(\\\"echo {{input.v}}\\\")}\""), QString()},
        {"awk -v", QStringLiteral("awk -v x={{input.v}} 'BEGIN{system(\"echo \" x)}'"), QString()},
        {"awk -F, then the program", QStringLiteral("awk -F , \"BEGIN{system(\\\"echo {{input.v}}\\\")}\""),
         QString()},
        {"awk program from a variable", QStringLiteral("p=\"BEGIN{system(\\\"echo {{input.v}}\\\")}\"; awk \"$p\""),
         QString()},
        {"sed e flag", QStringLiteral("echo x | sed \"s|x|echo {{input.v}}|e\""), QString()},
        {"sed -f", QStringLiteral("sed -f {{input.v}} /dev/null"), QString()},
        {"perl -e", QStringLiteral("perl -e \"system(q{echo {{input.v}}})\""), QString()},
        {"perl -ne", QStringLiteral("echo | perl -ne \"system(q{echo {{input.v}}})\""), QString()},
        {"python3 -c", QStringLiteral("python3 -c \"import os; os.system(\\\"echo {{input.v}}\\\")\""), QString()},
        {"python3 reading a here-document",
         QStringLiteral("python3 - <<EOF\nimport os\nos.system(\"echo {{input.v}}\")\nEOF"), QString()},
        {"awk -f reading a here-document", QStringLiteral("awk -f - <<EOF\nBEGIN{system(\"echo {{input.v}}\")}\nEOF"),
         QString()},
        {"node -e", QStringLiteral("node -e \"require('child_process').execSync('echo {{input.v}}')\""), QString()},
        {"script -qc", QStringLiteral("script -qc \"echo {{input.v}}\" /dev/null"), QString()},
        {"env sh -c", QStringLiteral("env sh -c \"echo {{input.v}}\""), QString()},
        {"env A=1 sh -c", QStringLiteral("env -i A=1 sh -c \"echo {{input.v}}\""), QString()},
        {"timeout sh -c", QStringLiteral("timeout 5 sh -c \"echo {{input.v}}\""), QString()},
        {"nice sh -c", QStringLiteral("nice -n 5 sh -c \"echo {{input.v}}\""), QString()},
        {"busybox sh -c", QStringLiteral("busybox sh -c \"echo {{input.v}}\""), QString()},
        {"find -exec perl -e", QStringLiteral("find . -maxdepth 0 -exec perl -e \"system(q{echo {{input.v}}})\" \\;"),
         QString()},
        {"taskset perl -e", QStringLiteral("taskset 1 perl -e \"system(q{echo {{input.v}}})\""), QString()},
        {"a program not known", QStringLiteral("printf '#!/bin/sh\\neval \"$1\"\\n' > run; chmod +x run; ./run {{input.v}}"),
         QString()},
        {"piped into a program not known", QStringLiteral("printf '#!/bin/sh\\nexec sh\\n' > run; chmod +x run; echo {{input.v}} | ./run"),
         QString()},
        {"kubectl exec env sh -c", QStringLiteral("kubectl exec pod/a -- env sh -c {{input.v}}"), QString()},
        {"kubectl -n exec sh -c", QStringLiteral("kubectl -n shop exec pod/a -- sh -c {{input.v}}"), QString()},
        {"kubectl debug chroot sh -c",
         QStringLiteral("kubectl debug node/a -it --image=busybox -- chroot /host sh -c {{input.v}}"), QString()},
        {"kubectl exec python3 -c", QStringLiteral("kubectl exec pod/a -- python3 -c {{input.v}}"), QString()},
        // data
        {"piped into awk", QStringLiteral("printf '%s\\n' {{input.v}} | awk '{print $1}' > /dev/null"), QStringLiteral("x")},
        {"a file awk reads", QStringLiteral("awk 'END{print NR}' {{input.v}}"), QStringLiteral("/dev/null")},
        {"sed's input", QStringLiteral("sed -n p <<< {{input.v}} > /dev/null"), QStringLiteral("x")},
        {"an argument of python3 -c", QStringLiteral("python3 -c 'import sys; print(sys.argv[1])' {{input.v}} > /dev/null"),
         QStringLiteral("x")},
        {"an argument of perl -e", QStringLiteral("perl -e 'print $ARGV[0]' {{input.v}} > /dev/null"), QStringLiteral("x")},
        {"ls", QStringLiteral("ls -d {{input.v}} > /dev/null"), QStringLiteral(".")},
        {"find -exec ls", QStringLiteral("find . -maxdepth 0 -exec ls -d {{input.v}} \\; > /dev/null"), QStringLiteral(".")},
        {"timeout echo", QStringLiteral("timeout 5 echo {{input.v}} > /dev/null"), QStringLiteral("x")},
    };
}

} // namespace obre::test
