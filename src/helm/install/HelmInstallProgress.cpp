/*
 * Folds the events of one install into log lines and a state, from which the badge, its colour and
 * the button text are derived. Events must be applied in stream order, because lines are only
 * appended and the last failure or success decides the state.
 */
#include "helm/install/HelmInstallProgress.h"

using namespace Qt::StringLiterals;

namespace obre {

namespace {
// Every character that ends a line: line feed to carriage return, NEL and the Unicode line and
// paragraph separators.
bool isLineBreak(QChar c)
{
    return (c >= u'\n' && c <= u'\r') || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

// Cutting at line feeds alone leaves the carriage returns of "a\r\n\r\nb\r" on the pieces;
// trimming them gives "a" and "b", and the middle piece vanishes. A lone carriage return inside a
// piece, as in "10%\r20%", stays.
void appendPieces(QStringList &lines, const QString &text)
{
    for (QString piece : text.split(u'\n')) {
        while (!piece.isEmpty() && isLineBreak(piece.front()))
            piece.remove(0, 1);
        while (!piece.isEmpty() && isLineBreak(piece.back()))
            piece.chop(1);
        if (!piece.isEmpty())
            lines.append(piece);
    }
}
} // namespace

void HelmInstallProgress::handle(const HelmInstallEvent &event)
{
    switch (event.kind) {
    case HelmInstallEvent::Kind::command:
        lines.append(event.text);
        break;
    case HelmInstallEvent::Kind::output:
        appendPieces(lines, event.text);
        break;
    // The message is kept whole in failure, while the log gets it in pieces.
    case HelmInstallEvent::Kind::failure:
        state = State::failed;
        failure = event.text;
        appendPieces(lines, event.text);
        break;
    case HelmInstallEvent::Kind::success:
        state = State::succeeded;
        break;
    }
}

void HelmInstallProgress::fail(const QString &message, const QString &line)
{
    state = State::failed;
    failure = message;
    lines.append(line);
}

QString HelmInstallProgress::badgeText() const
{
    switch (state) {
    case State::running:
        return u"INSTALLING"_s;
    case State::succeeded:
        return u"INSTALLED"_s;
    case State::failed:
        break;
    }
    return u"FAILED"_s;
}

QRgb HelmInstallProgress::badgeColor() const
{
    switch (state) {
    case State::running:
        return 0xFFFBBF24;
    case State::succeeded:
        return 0xFF34D399;
    case State::failed:
        break;
    }
    return 0xFFF87171;
}

QString HelmInstallProgress::buttonText() const { return state == State::succeeded ? u"Done"_s : u"Close"_s; }

// The trailing space keeps a word such as "helmet" from matching.
bool HelmInstallProgress::isCommandLine(const QString &line) { return line.startsWith("helm "_L1); }

} // namespace obre
