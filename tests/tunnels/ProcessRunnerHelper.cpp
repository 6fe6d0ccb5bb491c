// Starts the program named on its command line through ProcessRunner, as the application
// starts its children, prints the child's process id and runs until it is killed.
#include "platform/ProcessRunner.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    obre::ProcessSpec spec;
    spec.program = arguments.takeFirst();
    spec.arguments = arguments;
    spec.output = obre::ProcessOutput::none;
    obre::ProcessRunner runner(spec);
    runner.start();
    std::printf("%lld\n", static_cast<long long>(runner.processId()));
    std::fflush(stdout);
    return app.exec();
}
