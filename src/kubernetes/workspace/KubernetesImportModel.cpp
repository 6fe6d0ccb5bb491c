#include "kubernetes/workspace/KubernetesImportModel.h"

#include "core/BackgroundPool.h"
#include "kubernetes/connection/KubeconfigFiles.h"
#include "kubernetes/store/KubernetesStore.h"
#include "security/LoginShellPath.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace obre {

QString title(ImportTab tab)
{
    switch (tab) {
    case ImportTab::paste:
        return QStringLiteral("Paste YAML");
    case ImportTab::file:
        return QStringLiteral("From File");
    case ImportTab::system:
        return QStringLiteral("System Config");
    }
    return {};
}

// The checks run on workers and call the environment there; the environment's functions may
// read what the model's owner owns, which goes with the model.
struct ImportEnvironmentGate {
    std::mutex mutex;
    bool open = true;
};

namespace {

// The search, unless the model has gone.
std::optional<K8sToolSearch> searchThrough(ImportEnvironmentGate *gate, const std::function<K8sToolSearch()> &search)
{
    if (!gate)
        return search();
    const std::lock_guard lock(gate->mutex);
    return gate->open ? std::optional(search()) : std::nullopt;
}

// Delivers a worker's result on the UI thread, unless the model has gone.
template<typename T, typename Done>
void whenDone(QObject *owner, QFuture<T> future, Done done)
{
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(std::move(future));
}

} // namespace

KubernetesImportModel::KubernetesImportModel(KubernetesStore &store, Environment environment, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_env(std::move(environment))
{
    // The standard search reads nothing of anyone's: it needs no gate (and closing one could
    // wait for the login shell).
    if (m_env.toolSearch)
        m_gate = std::make_shared<ImportEnvironmentGate>();
    else
        m_env.toolSearch = [] { return K8sToolSearch::standard(LoginShellPath::value()); };
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(m_env.debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &KubernetesImportModel::detectNow);
}

KubernetesImportModel::~KubernetesImportModel()
{
    if (m_gate) {
        const std::lock_guard lock(m_gate->mutex);
        m_gate->open = false;
    }
}

void KubernetesImportModel::setTab(ImportTab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit changed();
}

void KubernetesImportModel::editText(const QString &text)
{
    if (text == m_yamlText)
        return;
    m_yamlText = text;
    if (text.isEmpty()) {
        detectNow();
        return;
    }
    m_debounce.start();
    emit changed();
}

void KubernetesImportModel::replaceText(const QString &text)
{
    m_yamlText = text;
    detectNow();
}

bool KubernetesImportModel::loadFile(const QString &path)
{
    const auto text = KubeconfigFiles::readText(path);
    if (!text)
        return false;
    m_sourceFolder = QFileInfo(path).absolutePath();
    replaceText(*text);
    return true;
}

QString KubernetesImportModel::systemPath() const
{
    return KubeconfigFiles::livePath();
}

bool KubernetesImportModel::systemKubeconfigExists() const
{
    return QFileInfo(systemPath()).isFile();
}

bool KubernetesImportModel::loadSystemKubeconfig()
{
    return loadFile(systemPath());
}

void KubernetesImportModel::detectNow()
{
    m_debounce.stop();
    const quint64 generation = ++m_detectionGeneration;
    if (m_yamlText.isEmpty()) {
        // Emptying hides the lists at once; the chosen context stays for the next text.
        m_detecting = false;
        m_detected = {};
        m_infos.clear();
        // A check still running for the text that is gone no longer publishes: its report
        // would come back over the empty buffer, for a context no longer offered.
        ++m_diagnosticGeneration;
        const bool hadDiagnostic = m_diagnostic.has_value();
        m_diagnostic.reset();
        emit changed();
        if (hadDiagnostic)
            emit diagnosticChanged();
        emit detectionFinished();
        return;
    }
    m_detecting = true;
    emit changed();
    whenDone(this, QtConcurrent::run(backgroundPool(), [text = m_yamlText] { return detectKubeconfig(text); }),
             [this, generation](const KubeconfigDetection &detection) {
                 if (generation != m_detectionGeneration)
                     return;
                 m_detecting = false;
                 applyDetection(detection);
             });
}

void KubernetesImportModel::applyDetection(const KubeconfigDetection &detection)
{
    m_detected = detection.contexts;
    // Text that does not parse keeps the details of the last text that did.
    if (detection.infos)
        m_infos = *detection.infos;
    const QString chosen = chooseKubeContext(m_contextName, m_detected);
    const bool contextChanged = chosen != m_contextName;
    m_contextName = chosen;
    if (detection.infos || contextChanged)
        refreshDiagnostic();
    emit changed();
    emit detectionFinished();
}

void KubernetesImportModel::selectContext(const QString &name)
{
    if (name == m_contextName)
        return;
    m_contextName = name;
    refreshDiagnostic();
    emit changed();
}

QString KubernetesImportModel::selectedContext() const
{
    return m_contextName.isEmpty() ? m_detected.names.value(0) : m_contextName;
}

std::optional<ImportContextInfo> KubernetesImportModel::selectedContextInfo() const
{
    const auto found = m_infos.constFind(selectedContext());
    return found == m_infos.cend() ? std::nullopt : std::optional(*found);
}

void KubernetesImportModel::setEnvironment(EnvironmentID environment)
{
    if (m_environment == environment)
        return;
    m_environment = environment;
    emit changed();
}

void KubernetesImportModel::refreshDiagnostic()
{
    const quint64 generation = ++m_diagnosticGeneration;
    const auto info = selectedContextInfo();
    if (!info || !providerDisplayName(info->provider)) {
        if (m_diagnostic) {
            m_diagnostic.reset();
            emit diagnosticChanged();
        }
        return;
    }
    // The last report stays on screen until the check of the new choice reports.
    whenDone(this,
             QtConcurrent::run(backgroundPool(),
                               [provider = info->provider, search = m_env.toolSearch,
                                gate = m_gate]() -> std::optional<K8sProviderDiagnosticReport> {
                                   const auto tools = searchThrough(gate.get(), search);
                                   if (!tools)
                                       return std::nullopt;
                                   return diagnoseProvider(provider, *tools, /*full=*/false);
                               }),
             [this, generation](const std::optional<K8sProviderDiagnosticReport> &report) {
                 if (generation != m_diagnosticGeneration)
                     return;
                 m_diagnostic = report;
                 emit diagnosticChanged();
             });
}

void KubernetesImportModel::startImport()
{
    if (m_yamlText.isEmpty() || m_importing)
        return;
    m_importing = true;
    m_errorMessage.reset();
    emit changed();
    // The name as the kubeconfig spells it: " beta" is another context than "beta".
    const QString context = m_contextName;
    QCoro::connect(m_store.importClusters(m_yamlText, context.isEmpty() ? QStringList() : QStringList{context},
                                          m_environment, m_sourceFolder),
                   this, [this](const KubernetesStore::ImportResult &result) {
                       m_importing = false;
                       m_errorMessage = result.error;
                       emit changed();
                       if (!result.error)
                           emit imported();
                   });
}

} // namespace obre

#include "moc_KubernetesImportModel.cpp"
