#include "helm/install/HelmInstallProgress.h"

using namespace Qt::StringLiterals;

namespace obre {

namespace {
void appendPieces(QStringList &lines, const QString &text)
{
    for (QString piece : text.split(u'\n')) {
        while (!piece.isEmpty() && (piece.front() == u'\r' || piece.front() == u'\n'))
            piece.remove(0, 1);
        while (!piece.isEmpty() && (piece.back() == u'\r' || piece.back() == u'\n'))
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

bool HelmInstallProgress::isCommandLine(const QString &line) { return line.startsWith("helm "_L1); }

} // namespace obre
