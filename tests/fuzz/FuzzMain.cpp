// libFuzzer's entry points for an executable built with exactly one target (see CMakeLists.txt).
#include "FuzzTarget.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const obre::fuzz::Target &theTarget()
{
    const auto &all = obre::fuzz::targets();
    if (all.size() != 1) {
        std::fprintf(stderr, "a fuzz executable holds one target, this one holds %d\n", int(all.size()));
        std::abort();
    }
    return all.first();
}

// Parsers warn about what they skip; at thousands of inputs a second that only slows the run.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

// The target's own time-out and input length go before the command line's flags, which
// libFuzzer reads later and so win.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quietMessages);
    const obre::fuzz::TargetOptions &options = theTarget().options;
    static std::vector<std::string> defaults{"-timeout=" + std::to_string(options.timeoutSeconds),
                                             "-max_len=" + std::to_string(options.maxLength)};
    static std::vector<char *> arguments;
    arguments.push_back((*argv)[0]);
    for (std::string &flag : defaults)
        arguments.push_back(flag.data());
    for (int i = 1; i < *argc; ++i)
        arguments.push_back((*argv)[i]);
    arguments.push_back(nullptr);
    *argc = int(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const obre::fuzz::Verdict verdict = theTarget().fuzzOne(data, size);
    if (!verdict.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", theTarget().name, qPrintable(verdict));
        std::abort();
    }
    return 0;
}
