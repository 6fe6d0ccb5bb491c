/*
 * Launches the real program as a child process and times it from outside, taking a log line in its
 * output as the sign that the window is up. Each iteration builds its own home directory and
 * environment, and ends the child before the next begins.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>

// From starting the program (offscreen, fresh home, no identity backend configured) until its
// first window, the welcome screen, is shown. Target: under 500 ms.
static void BM_ColdStartToWelcome(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.remove("OBRESupabaseURL");
        env.remove("OBRESupabaseAnonKey");
        QProcess program;
        program.setProcessEnvironment(env);
        // Both output streams arrive through one channel, so readAll() finds the marker whichever
        // stream carries it.
        program.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        program.start(QStringLiteral(OBRE_PROGRAM), {});
        // The output is accumulated because the marker may arrive split over two reads. The 10
        // seconds limit one wait for output, not the whole start.
        while (!output.contains("[App] Window shown")) {
            if (!program.waitForReadyRead(10000)) {
                state.SkipWithError("the program showed no window");
                program.kill();
                program.waitForFinished();
                return;
            }
            output += program.readAll();
        }
        // Taken before the program is told to quit, so shutdown is not counted; 420,000,000 ns is
        // passed on as 0.42 seconds.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished();
        }
    }
}
BENCHMARK(BM_ColdStartToWelcome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
