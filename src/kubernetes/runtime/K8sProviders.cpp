#include "kubernetes/runtime/K8sProviders.h"

#include "console/AppLogger.h"
#include "platform/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace obre {

using Provider = KubernetesClusterRecord::CloudProvider;

namespace {

const QString gkePluginPackage = QStringLiteral("sudo apt-get install google-cloud-cli-gke-gcloud-auth-plugin");

// An SDK unpacked by the user installs its own components; a packaged one (apt, snap) has its
// component manager turned off and takes the plug-in as a package.
QString gkePluginInstall(const std::optional<QString> &gcloud)
{
    if (!gcloud)
        return gkePluginPackage;
    const QString real = QFileInfo(*gcloud).canonicalFilePath();
    for (const QLatin1StringView packaged : {QLatin1StringView("/usr/bin/"), QLatin1StringView("/usr/lib/"),
                                             QLatin1StringView("/snap/")})
        if (real.startsWith(packaged))
            return gkePluginPackage;
    return QStringLiteral("gcloud components install gke-gcloud-auth-plugin");
}
const QString awsInstall = QStringLiteral("sudo apt-get install awscli");
// kubelogin and aws-iam-authenticator have no Debian package: they come as release binaries to
// download and verify by hand, so no one-line install is offered for them (a command that fetches
// and runs a binary unchecked is not one to copy into a shell); their entries point at the docs.
const QString kubeloginDocs = QStringLiteral("https://azure.github.io/kubelogin/install.html");

QString applicationDefaultCredentialsPath()
{
    return QDir::homePath() + QStringLiteral("/.config/gcloud/application_default_credentials.json");
}

} // namespace

K8sToolSearch K8sToolSearch::standard(std::optional<QString> loginShellPath)
{
    K8sToolSearch search;
    search.loginShellPath = std::move(loginShellPath);
    const QString home = QDir::homePath();
    search.extraFolders = {QStringLiteral("/usr/local/bin"),
                           QStringLiteral("/usr/bin"),
                           QStringLiteral("/usr/lib/google-cloud-sdk/bin"),
                           home + QStringLiteral("/google-cloud-sdk/bin"),
                           home + QStringLiteral("/.local/share/google-cloud-sdk/bin"),
                           home + QStringLiteral("/.local/bin"),
                           QStringLiteral("/usr/local/google-cloud-sdk/bin"),
                           QStringLiteral("/usr/local/aws-cli/bin"),
                           QStringLiteral("/snap/bin")};
    return search;
}

std::optional<QString> K8sToolSearch::find(const QString &name) const
{
    QStringList folders;
    if (loginShellPath)
        folders = loginShellPath->split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders += extraFolders;
    folders.removeDuplicates();
    for (const QString &folder : std::as_const(folders)) {
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> providerDisplayName(Provider provider)
{
    switch (provider) {
    case Provider::gke:
        return QStringLiteral("Google Kubernetes Engine");
    case Provider::eks:
        return QStringLiteral("Amazon Elastic Kubernetes Service");
    case Provider::aks:
        return QStringLiteral("Azure Kubernetes Service");
    case Provider::openshift:
    case Provider::generic:
        return std::nullopt;
    }
    return std::nullopt;
}

QString providerConnectName(Provider provider)
{
    switch (provider) {
    case Provider::eks:
        return QStringLiteral("Amazon Elastic Kubernetes Service (EKS)");
    case Provider::gke:
        return QStringLiteral("Google Kubernetes Engine (GKE)");
    case Provider::aks:
        return QStringLiteral("Azure Kubernetes Service (AKS)");
    case Provider::openshift:
        return QStringLiteral("OpenShift");
    case Provider::generic:
        return QStringLiteral("Generic");
    }
    return {};
}

namespace {

struct ToolRun {
    QString output;
    int status = -1;
};

ToolRun runTool(const QString &program, const QStringList &arguments, const K8sToolSearch &search, int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (search.loginShellPath)
        environment.insert(QStringLiteral("PATH"), *search.loginShellPath);
    ProcessSpec spec;
    spec.program = program;
    spec.arguments = arguments;
    spec.environment = environment;
    spec.timeout = std::chrono::milliseconds(timeoutMs);
    spec.killGrace = std::chrono::milliseconds(0);
    const ProcessResult result = ProcessRunner::runBlocking(spec);
    if (result.exit != ProcessExit::exited)
        return {};
    // Output that is not UTF-8 says nothing a check could use: no account, no SDK root.
    if (!result.standardOutput.isValidUtf8())
        return {QString(), result.exitCode};
    return {QString::fromUtf8(result.standardOutput), result.exitCode};
}

K8sDepCheck check(const QString &name, bool required, const QString &description, std::optional<QString> installCmd,
                  const QString &docs, std::optional<QString> foundPath)
{
    K8sDepCheck c;
    c.name = name;
    c.required = required;
    c.description = description;
    c.installCmd = std::move(installCmd);
    c.docsURL = docs;
    c.foundPath = std::move(foundPath);
    return c;
}

// "accounts=2 active=ada@example.com ADC=<not found>"
QString gcpAuthWords(const K8sGCPAuthState &state)
{
    return QStringLiteral("accounts=%1 active=%2 ADC=%3")
        .arg(state.accounts.size())
        .arg(state.activeAccount.value_or(QStringLiteral("<none>")),
             state.adcPath.value_or(QStringLiteral("<not found>")));
}

K8sGCPAuthState googleCloudAuth(const QString &gcloud, const K8sToolSearch &search)
{
    K8sGCPAuthState state;
    const ToolRun active =
        runTool(gcloud,
                {QStringLiteral("auth"), QStringLiteral("list"), QStringLiteral("--filter=status:ACTIVE"),
                 QStringLiteral("--format=value(account)")},
                search, search.toolTimeoutMs);
    if (active.status == 0) {
        const QString first = active.output.trimmed().split(QLatin1Char('\n')).value(0).trimmed();
        if (!first.isEmpty())
            state.activeAccount = first;
    }
    const ToolRun all = runTool(
        gcloud, {QStringLiteral("auth"), QStringLiteral("list"), QStringLiteral("--format=value(account)")}, search,
        search.toolTimeoutMs);
    if (all.status == 0) {
        for (const QString &line : all.output.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty())
                state.accounts.append(line.trimmed());
        }
    }
    const QString adc = applicationDefaultCredentialsPath();
    if (QFileInfo::exists(adc)) {
        state.adcPath = adc;
        state.hasADC = true;
    }
    AppLogger::shared().info(QStringLiteral("[GKEDeps] gcloud auth check: ") + gcpAuthWords(state),
                             LogSource::kubernetes);
    return state;
}

void logReport(const QString &tag, const K8sProviderDiagnosticReport &report)
{
    QStringList words;
    for (const K8sDepCheck &c : report.depChecks)
        words.append(c.name + QLatin1Char('=') + c.foundPath.value_or(QStringLiteral("MISSING")));
    AppLogger &log = AppLogger::shared();
    log.info(QStringLiteral("[%1] provider=%2 loginShellPath=%3 apt=%4 %5")
                 .arg(tag, toRaw(report.provider), report.loginShellPath.value_or(QStringLiteral("<nil>")).left(200),
                      report.packageManagerPath.value_or(QStringLiteral("<not found>")), words.join(QLatin1Char(' '))),
             LogSource::kubernetes);
    for (const K8sDepCheck &c : report.depChecks) {
        if (c.required && !c.isFound())
            log.info(QStringLiteral("[%1] MISSING(required) '%2' — %3%4 | docs: %5")
                         .arg(tag, c.name, c.description,
                              c.installCmd ? QStringLiteral(" | install: %1").arg(*c.installCmd) : QString(),
                              c.docsURL),
                     LogSource::kubernetes);
    }
    for (const K8sDepCheck &c : report.depChecks) {
        if (!c.required && !c.isFound())
            log.info(QStringLiteral("[%1] MISSING(optional) '%2' — %3").arg(tag, c.name, c.description),
                     LogSource::kubernetes);
    }
    if (const auto &auth = report.gcpAuthState) {
        log.info(QStringLiteral("[%1] GCP auth: ").arg(tag) + gcpAuthWords(*auth), LogSource::kubernetes);
        if (!auth->activeAccount)
            log.info(QStringLiteral("[%1] GCP auth FIX: gcloud auth login && gcloud auth application-default login")
                         .arg(tag),
                     LogSource::kubernetes);
        else if (!auth->hasADC)
            log.info(QStringLiteral("[%1] GCP auth FIX: gcloud auth application-default login").arg(tag),
                     LogSource::kubernetes);
    }
    if (report.isBlocking())
        log.info(
            QStringLiteral("[%1] BLOCKING — cluster will not authenticate until prerequisites are resolved").arg(tag),
            LogSource::kubernetes);
}

} // namespace

std::optional<K8sProviderDiagnosticReport> diagnoseProvider(Provider provider, const K8sToolSearch &search, bool full)
{
    const auto displayName = providerDisplayName(provider);
    if (!displayName)
        return std::nullopt;
    K8sProviderDiagnosticReport report;
    report.provider = provider;
    report.providerDisplayName = *displayName;
    report.loginShellPath = search.loginShellPath;
    if (QFileInfo(search.packageManager).isExecutable())
        report.packageManagerPath = search.packageManager;
    QString tag;
    switch (provider) {
    case Provider::gke: {
        tag = QStringLiteral("GKEDeps");
        const auto gcloud = search.find(QStringLiteral("gcloud"));
        std::optional<QString> plugin;
        if (gcloud) {
            const ToolRun root = runTool(
                *gcloud, {QStringLiteral("info"), QStringLiteral("--format=value(installation.sdk_root)")}, search,
                search.sdkRootTimeoutMs);
            const QString candidate = root.output.trimmed() + QStringLiteral("/bin/gke-gcloud-auth-plugin");
            const QFileInfo found(candidate);
            if (root.status == 0 && !root.output.trimmed().isEmpty() && found.isFile() && found.isExecutable())
                plugin = candidate;
        }
        if (!plugin)
            plugin = search.find(QStringLiteral("gke-gcloud-auth-plugin"));
        report.depChecks = {
            check(QStringLiteral("gke-gcloud-auth-plugin"), true,
                  QStringLiteral("Authenticates kubectl against GKE clusters"),
                  gkePluginInstall(gcloud),
                  QStringLiteral("https://cloud.google.com/kubernetes-engine/docs/how-to/cluster-access-for-kubectl"
                                 "#install_plugin"),
                  plugin),
            check(QStringLiteral("gcloud"), true,
                  QStringLiteral("Google Cloud SDK CLI — required for credential refresh"),
                  QStringLiteral("sudo apt-get install google-cloud-cli"),
                  QStringLiteral("https://cloud.google.com/sdk/docs/install#deb"), gcloud)};
        if (full && gcloud)
            report.gcpAuthState = googleCloudAuth(*gcloud, search);
        break;
    }
    case Provider::eks: {
        tag = QStringLiteral("EKSDeps");
        const auto aws = search.find(QStringLiteral("aws"));
        const auto authenticator = search.find(QStringLiteral("aws-iam-authenticator"));
        report.depChecks = {
            check(QStringLiteral("aws"), true, QStringLiteral("AWS CLI — required for modern EKS exec authentication"),
                  awsInstall,
                  QStringLiteral("https://docs.aws.amazon.com/cli/latest/userguide/getting-started-install.html"), aws),
            check(QStringLiteral("aws-iam-authenticator"), !aws && !authenticator,
                  QStringLiteral("Legacy EKS authenticator (alternative to aws CLI)"), std::nullopt,
                  QStringLiteral("https://docs.aws.amazon.com/eks/latest/userguide/install-aws-iam-authenticator.html"),
                  authenticator)};
        break;
    }
    case Provider::aks: {
        tag = QStringLiteral("AKSDeps");
        report.depChecks = {check(QStringLiteral("kubelogin"), true,
                                  QStringLiteral("Azure AD authentication for AKS clusters"), std::nullopt,
                                  kubeloginDocs,
                                  search.find(QStringLiteral("kubelogin"))),
                            check(QStringLiteral("az"), false,
                                  QStringLiteral("Azure CLI — for credential refresh and account management"),
                                  QStringLiteral("sudo apt-get install azure-cli"),
                                  QStringLiteral("https://learn.microsoft.com/cli/azure/install-azure-cli-linux"),
                                  search.find(QStringLiteral("az")))};
        break;
    }
    case Provider::openshift:
    case Provider::generic:
        return std::nullopt;
    }
    // Only Google Cloud's quick check leaves something out, and says so in its tag.
    logReport(full || provider != Provider::gke ? tag : tag + QStringLiteral("(quick)"), report);
    return report;
}

std::optional<QString> installCommands(const K8sProviderDiagnosticReport &report)
{
    if (!report.packageManagerPath)
        return std::nullopt;
    QStringList commands;
    for (const K8sDepCheck &c : report.depChecks) {
        if (c.required && !c.isFound() && c.installCmd && !commands.contains(*c.installCmd))
            commands.append(*c.installCmd);
    }
    if (commands.isEmpty())
        return std::nullopt;
    return commands.join(QLatin1Char('\n'));
}

void logExecFailure(Provider provider, const QString &tag, const QString &command,
                    const std::optional<QString> &error, const K8sToolSearch &search, AppLogger *logger)
{
    AppLogger &log = logger ? *logger : AppLogger::shared();
    const auto where = [](const std::optional<QString> &path) { return path.value_or(QStringLiteral("<not found>")); };
    const QString errorText = error.value_or(QStringLiteral("<nil>"));
    const auto line = [&](const QString &group, const QString &text) {
        log.info(QStringLiteral("[%1] [%2] %3").arg(tag, group, text), LogSource::kubernetes);
    };
    switch (provider) {
    case Provider::gke: {
        const auto plugin = search.find(QStringLiteral("gke-gcloud-auth-plugin"));
        const auto gcloud = search.find(QStringLiteral("gcloud"));
        const QString adc = applicationDefaultCredentialsPath();
        const bool hasADC = QFileInfo::exists(adc);
        line(QStringLiteral("GKEDeps"),
             QStringLiteral("exec='%1' gke-gcloud-auth-plugin=%2 gcloud=%3 ADC=%4 error=%5")
                 .arg(command, where(plugin), where(gcloud), hasADC ? adc : QStringLiteral("<not found>"), errorText));
        if (!plugin)
            line(QStringLiteral("GKEDeps"), QStringLiteral("FIX: ") + gkePluginInstall(gcloud));
        if (!hasADC)
            line(QStringLiteral("GKEDeps"), QStringLiteral("FIX: gcloud auth application-default login"));
        break;
    }
    case Provider::eks: {
        const auto aws = search.find(QStringLiteral("aws"));
        const auto authenticator = search.find(QStringLiteral("aws-iam-authenticator"));
        const bool credentials = QFileInfo::exists(QDir::homePath() + QStringLiteral("/.aws/credentials"));
        line(QStringLiteral("EKSDeps"),
             QStringLiteral("exec='%1' aws=%2 aws-iam-authenticator=%3 ~/.aws/credentials=%4 error=%5")
                 .arg(command, where(aws), where(authenticator),
                      credentials ? QStringLiteral("true") : QStringLiteral("false"), errorText));
        if (!aws && !authenticator)
            line(QStringLiteral("EKSDeps"), QStringLiteral("FIX: ") + awsInstall);
        break;
    }
    case Provider::aks: {
        const auto kubelogin = search.find(QStringLiteral("kubelogin"));
        const auto az = search.find(QStringLiteral("az"));
        line(QStringLiteral("AKSDeps"), QStringLiteral("exec='%1' kubelogin=%2 az=%3 error=%4")
                                            .arg(command, where(kubelogin), where(az), errorText));
        // kubelogin has no Debian package: its install page says how to get it.
        if (!kubelogin)
            line(QStringLiteral("AKSDeps"), QStringLiteral("FIX: install kubelogin — ") + kubeloginDocs);
        break;
    }
    case Provider::openshift:
    case Provider::generic:
        break;
    }
}

} // namespace obre
