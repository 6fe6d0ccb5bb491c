#include "sessionimport/SSHImageImportState.h"

#include "appstate/AppState.h"
#include "core/BackgroundPool.h"
#include "core/BlankText.h"
#include "sessionimport/HostTextExtraction.h"

#include <QFutureWatcher>
#include <QtConcurrent>

namespace obre {

HostRecognition recognizeHosts(const GrayImage &image, const RecognitionMonitor &monitor)
{
    HostRecognition result;
    const std::expected<QString, QString> text = recognizeText(image, monitor);
    if (monitor.isCancelled()) {
        result.cancelled = true;
        return result;
    }
    if (!text) {
        result.failure = text.error();
        return result;
    }
    const HostCandidates candidates = extractHostCandidates(*text);
    result.hosts = candidates.hosts;
    result.names = candidates.names;
    result.repeats = candidates.repeats;
    result.noise = candidates.noise;
    // Named hosts are grouped by their names, not by their addresses.
    QStringList labels;
    for (qsizetype i = 0; i < candidates.hosts.size(); ++i)
        labels << (candidates.names.value(i).isEmpty() ? candidates.hosts[i] : candidates.names[i]);
    result.suggestedSubgroup = suggestSubgroup(labels);
    return result;
}

ImportRowStatus validateImageImportRow(const ImportPreviewRow &row)
{
    // The environment comes from the wizard's own picker and meets no rule here: a text the
    // import cannot read goes in as DEV.
    ImportPreviewRow checked = row;
    checked.rawEnvironment.clear();
    ImportRowStatus status = validateImportRow(checked);
    for (QString &error : status.errors)
        if (error.startsWith(QStringLiteral("Port ")) && error.endsWith(QStringLiteral(" out of range (1\u201365535)")))
            error = QStringLiteral("Port out of range (1\u201365535)");
    return status;
}

SSHImageImportState::SSHImageImportState(QObject *parent)
    : ImportReviewState(parent)
{
}

SSHImageImportState::~SSHImageImportState()
{
    // A wizard closed while reading: the worker stops at its next word.
    dropRecognition();
}

void SSHImageImportState::dropRecognition()
{
    if (!m_recognition)
        return;
    m_recognition->disconnect(this);
    m_recognition->cancel();
    delete m_recognition;
    m_recognition = nullptr;
}

void SSHImageImportState::setStep(ImageImportStep step)
{
    if (m_step == step)
        return;
    m_step = step;
    emit changed();
}

void SSHImageImportState::setDragging(bool dragging)
{
    if (m_isDragging == dragging)
        return;
    m_isDragging = dragging;
    emit changed();
}

QString SSHImageImportState::defaultPortForSessionType() const
{
    return m_sessionType == SessionType::rdp ? QStringLiteral("3389") : QStringLiteral("22");
}

void SSHImageImportState::selectSessionType(SessionType type)
{
    if (type == m_sessionType)
        return;
    const QString previous = defaultPortForSessionType();
    m_sessionType = type;
    const QString typed = trimBlanks(m_details.port);
    if (typed.isEmpty() || typed == previous)
        m_details.port = defaultPortForSessionType();
    emit changed();
}

void SSHImageImportState::setDetails(const Details &details)
{
    if (m_details == details)
        return;
    m_environmentChosen = m_environmentChosen || details.environment != m_details.environment;
    m_details = details;
    emit changed();
}

void SSHImageImportState::loadImage(const GrayImage &image, const QString &name)
{
    m_image = image;
    m_imageName = name;
    m_ocrError.reset();
    m_step = ImageImportStep::detect;
    emit changed();
    // A picture that decoded but gave no bitmap to read would leave the step waiting for
    // nothing: it is told as unreadable at once.
    if (!hasImage()) {
        reportUnreadableImage(name);
        return;
    }
    runRecognition();
}

void SSHImageImportState::reportUnreadableImage(const QString &name)
{
    m_imageName = name;
    m_ocrError = QStringLiteral("Could not process image \u2014 unsupported format.");
    m_isProcessing = false;
    emit changed();
}

void SSHImageImportState::runRecognition()
{
    if (!hasImage())
        return;
    // Only the newest run may write its result: the one before is stopped and let go.
    dropRecognition();
    m_recognition = new QFutureWatcher<HostRecognition>(this);
    QFutureWatcher<HostRecognition> *watcher = m_recognition;
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this, watcher](int percent) {
        if (watcher != m_recognition || percent <= m_recognitionPercent)
            return;
        m_recognitionPercent = percent;
        emit changed();
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (watcher != m_recognition)
            return;
        m_recognition = nullptr;
        watcher->deleteLater();
        if (watcher->future().resultCount() == 0) {
            m_isProcessing = false;
            emit changed();
            return;
        }
        applyRecognitionResult(watcher->result());
    });
    m_isProcessing = true;
    m_recognitionPercent = 0;
    m_ocrError.reset();
    emit changed();
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [image = m_image](QPromise<HostRecognition> &promise) {
        promise.setProgressRange(0, 100);
        RecognitionMonitor monitor;
        monitor.progress = [&promise](int percent) { promise.setProgressValue(percent); };
        monitor.cancelled = [&promise] { return promise.isCanceled(); };
        HostRecognition result = recognizeHosts(image, monitor);
        if (!result.cancelled)
            promise.addResult(std::move(result));
    }));
}

void SSHImageImportState::cancelRecognition()
{
    if (!m_isProcessing)
        return;
    dropRecognition();
    m_isProcessing = false;
    m_recognitionPercent = 0;
    m_step = ImageImportStep::upload;
    emit changed();
}

void SSHImageImportState::applyRecognitionResult(const HostRecognition &result)
{
    if (result.cancelled)
        return;
    m_isProcessing = false;
    if (result.failure) {
        m_ocrError = result.failure;
        emit changed();
        return;
    }
    m_entries.clear();
    for (qsizetype i = 0; i < result.hosts.size(); ++i)
        m_entries << EditableHostEntry{QUuid::createUuid(), result.hosts[i], result.names.value(i)};
    m_repeats = result.repeats;
    m_noise = result.noise;
    m_suggestedSubgroup = result.suggestedSubgroup;
    emit changed();
}

void SSHImageImportState::retryWithNewImage()
{
    dropRecognition();
    m_isProcessing = false;
    m_image = GrayImage{};
    m_ocrError.reset();
    m_step = ImageImportStep::upload;
    emit changed();
}

void SSHImageImportState::addHost(const QString &host)
{
    m_entries << EditableHostEntry{QUuid::createUuid(), host, QString()};
    emit changed();
}

void SSHImageImportState::removeHost(const QUuid &id)
{
    m_entries.removeIf([&](const EditableHostEntry &entry) { return entry.id == id; });
    emit changed();
}

void SSHImageImportState::setHost(const QUuid &id, const QString &host)
{
    for (EditableHostEntry &entry : m_entries)
        if (entry.id == id && entry.host != host) {
            entry.host = host;
            emit changed();
            return;
        }
}

void SSHImageImportState::adoptSuggestedSubgroupIfUnset()
{
    if (!m_details.subgroup.isEmpty() || !m_suggestedSubgroup)
        return;
    m_details.subgroup = *m_suggestedSubgroup;
    m_subgroupAccepted = true;
    emit changed();
}

void SSHImageImportState::acceptSuggestedSubgroup()
{
    if (m_suggestedSubgroup)
        m_details.subgroup = *m_suggestedSubgroup;
    m_subgroupAccepted = true;
    emit changed();
}

void SSHImageImportState::ignoreSuggestedSubgroup()
{
    m_subgroupAccepted = true;
    emit changed();
}

ImportPreviewRow SSHImageImportState::markDuplicate(ImportPreviewRow row, const QList<Session> &sessions) const
{
    return markDuplicateRow(std::move(row), sessions, m_sessionType);
}

void SSHImageImportState::buildPreviewRows(const QList<Session> &sessions)
{
    const QString port = trimBlanks(m_details.port);
    QList<ImportPreviewRow> rows;
    for (const EditableHostEntry &entry : std::as_const(m_entries)) {
        const QString host = trimBlanks(entry.host);
        if (host.isEmpty())
            continue;
        ImportPreviewRow row;
        row.host = host;
        const QString name = trimBlanks(entry.name);
        row.displayName = name.isEmpty() ? host : name;
        row.portStr = port.isEmpty() ? defaultPortForSessionType() : port;
        row.username = trimBlanks(m_details.username);
        row.rawEnvironment = toRaw(m_details.environment);
        row.subgroup = trimBlanks(m_details.subgroup);
        row.status = validateImageImportRow(row);
        rows << markDuplicate(row, sessions);
    }
    m_previewRows = rows;
    m_rowsWithChosenEnvironment.clear();
    emit changed();
}

void SSHImageImportState::setRow(const ImportPreviewRow &edited)
{
    for (ImportPreviewRow &row : m_previewRows)
        if (row.id == edited.id) {
            if (row.rawEnvironment != edited.rawEnvironment)
                m_rowsWithChosenEnvironment.insert(edited.id);
            const ImportRowStatus status = row.status;
            const std::optional<QUuid> match = row.duplicateMatchId;
            row = edited;
            row.status = status;
            row.duplicateMatchId = match;
            emit changed();
            return;
        }
}

void SSHImageImportState::editRow(const ImportPreviewRow &edited, const QList<Session> &sessions)
{
    for (ImportPreviewRow &row : m_previewRows)
        if (row.id == edited.id) {
            if (row.rawEnvironment != edited.rawEnvironment)
                m_rowsWithChosenEnvironment.insert(edited.id);
            row = edited;
            row.status = validateImageImportRow(row);
            row.duplicateMatchId.reset();
            row = markDuplicate(row, sessions);
            emit changed();
            return;
        }
}

ImportBatchRules SSHImageImportState::batchRules() const
{
    ImportBatchRules rules;
    rules.type = m_sessionType;
    rules.domain = m_details.domain;
    rules.mode = m_duplicateMode;
    rules.summaryLead = m_sessionType == SessionType::rdp ? QStringLiteral("Screenshot RDP import")
                                                          : QStringLiteral("Screenshot SSH import");
    rules.source = m_imageName;
    rules.keepsSavedName = true;
    rules.namesEnvironment = [this](const ImportPreviewRow &row) {
        return m_environmentChosen || m_rowsWithChosenEnvironment.contains(row.id);
    };
    return rules;
}

void SSHImageImportState::enterResult()
{
    m_step = ImageImportStep::result;
}

} // namespace obre

#include "moc_SSHImageImportState.cpp"
