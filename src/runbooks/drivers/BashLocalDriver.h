#pragma once

#include "runbooks/drivers/RunbookDriver.h"

#include <QString>

#include <chrono>

namespace obre {

// Runs a bash step on this computer: "/bin/bash --noprofile --norc -s" with the script on
// standard input, in a private 0700 working folder that is removed when the run ends, with a
// small environment of its own (a few of the app's variables, the login shell's PATH, the
// step's variables and secrets) and the step's time limit (SIGTERM, SIGKILL after a grace).
class BashLocalDriver final : public RunbookRuntimeDriver {
public:
    struct Options {
        QString bash = QStringLiteral("/bin/bash");
        QString temporaryFolder; // empty: the system's
        std::chrono::milliseconds killGrace{3000};
    };

    BashLocalDriver();
    explicit BashLocalDriver(Options options);

    std::optional<RunbookDriverError> validate(const RunbookDriverRequest &request) const override;
    QString driverName() const override { return QStringLiteral("local bash on this computer"); }
    std::shared_ptr<RunbookDriverRun> run(const RunbookDriverRequest &request, RunbookDriverSink sink) override;

    // Variable names sorted, each with "=***", then the bash command line.
    static QString commandText(const RunbookDriverRequest &request, const QString &bash = QStringLiteral("/bin/bash"));
    // "obre-rb-", 12 characters of the step id, "-", 8 of a new id.
    static QString folderName(const QUuid &stepId);

private:
    Options m_options;
};

} // namespace obre
