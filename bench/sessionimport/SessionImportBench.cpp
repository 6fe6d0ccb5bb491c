// A CSV of 10,000 hosts against an inventory of 1,000 saved sessions: parsing and the review
// step on screen, then the import with its one save.
#include "AppStateHarness.h"

#include "appstate/AppState.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/SSHImportWizard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>

using namespace obre;

// The exit status tells only whether the import left a summary. The two targets and the failed
// count are printed and do not change it.
int main(int argc, char **argv)
{
    // Set before QApplication, which picks its platform plugin while it is being built; set later,
    // this would have no effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int rows = 10'000;
    constexpr int saved = 1'000;

    test::AppStateHarness harness;
    std::unique_ptr<AppState> state = harness.make();
    QList<Session> sessions = state->inventory().sessions();
    for (int i = 0; i < saved; ++i) {
        Session session;
        session.name = QStringLiteral("saved-%1").arg(i);
        session.host = QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250);
        session.username = QStringLiteral("ops");
        sessions << session;
    }
    state->inventory().setSessions(sessions);

    QString text = QStringLiteral("display_name,host,port,username,environment,subgroup\n");
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("host-%1,10.%2.%3.%4,22,ops,%5,\"team, %6\"\n")
                    .arg(i)
                    .arg(i % 10 == 0 ? 1 : 2)
                    .arg(i / 250 % 250)
                    .arg(i % 250)
                    .arg(i % 3 == 0 ? QStringLiteral("prod") : QStringLiteral("dev"))
                    .arg(i % 17);

    SSHImportWizard wizard(*state, [] {});
    wizard.show();
    QElapsedTimer timer;
    timer.start();
    wizard.state().loadText(text, QStringLiteral("hosts.csv"));
    for (int i = 0; i < 3; ++i)
        wizard.primaryButton()->click();
    // Posted layout and update events are delivered before grab() renders the wizard, so the
    // review figure includes laying out and painting the step.
    QCoreApplication::sendPostedEvents();
    wizard.grab();
    const qint64 reviewMs = timer.elapsed();

    wizard.state().setDuplicateMode(DuplicateHandling::update);
    // Clicked after reviewMs is taken and before the timer restarts, so this step counts in
    // neither figure.
    wizard.primaryButton()->click();
    // Straight to the import: the typed confirmation of the PROD rows is the user's part.
    timer.restart();
    wizard.state().performImport(*state);
    const qint64 importMs = timer.elapsed();
    const auto summary = wizard.state().importSummary();
    std::printf("rows %d, saved sessions %d\n", rows, saved);
    std::printf("parse and review shown: %lld ms (target < 1000)\n", static_cast<long long>(reviewMs));
    std::printf("import with one save:   %lld ms (target < 2000)\n", static_cast<long long>(importMs));
    if (summary)
        std::printf("created %lld, updated %lld, skipped %lld, failed %lld\n", static_cast<long long>(summary->created),
                    static_cast<long long>(summary->updated), static_cast<long long>(summary->skipped),
                    static_cast<long long>(summary->failed));
    return summary ? 0 : 1;
}
