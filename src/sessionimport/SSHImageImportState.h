#pragma once

#include "model/Session.h"
#include "sessionimport/ImportReviewState.h"
#include "sessionimport/TextRecognizer.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

template<typename T>
class QFutureWatcher;

namespace obre {

class AppState;

enum class ImageImportStep { upload, detect, details, review, confirm, result };
inline constexpr EnumTable imageImportSteps{std::array{
    EnumEntry{ImageImportStep::upload, "upload", "Upload"},
    EnumEntry{ImageImportStep::detect, "detect", "Detect"},
    EnumEntry{ImageImportStep::details, "details", "Details"},
    EnumEntry{ImageImportStep::review, "review", "Review"},
    EnumEntry{ImageImportStep::confirm, "confirm", "Confirm"},
    EnumEntry{ImageImportStep::result, "result", "Done"},
}};
inline constexpr auto allImageImportSteps = imageImportSteps.values();

struct EditableHostEntry {
    QUuid id = QUuid::createUuid();
    QString host;
    QString name; // read beside the host's address; the session's name when not empty
    bool operator==(const EditableHostEntry &) const = default;
};

// What one recognition found, or why it failed.
struct HostRecognition {
    std::optional<QString> failure;
    QStringList hosts;
    qsizetype repeats = 0;
    qsizetype noise = 0;
    std::optional<QString> suggestedSubgroup;
    bool cancelled = false; // stopped before it ended: nothing of it counts
    QStringList names{};    // one per host, empty where the line gave none; may be left out
};
// Reads the image and picks out the host names; blocks.
HostRecognition recognizeHosts(const GrayImage &image, const RecognitionMonitor &monitor = {});

// The checks of a screenshot row: the CSV import's, with the range error not naming the port.
ImportRowStatus validateImageImportRow(const ImportPreviewRow &row);

// The one model of the screenshot import wizard: the image, the hosts read from it, the
// details every session shares, the reviewed rows and the outcome. UI thread; every change
// ends in changed(). Recognition runs on a worker and tells how far it got; a newer run
// replaces an older one, which is told to stop and whose result is dropped.
class SSHImageImportState : public ImportReviewState {
    Q_OBJECT
public:
    explicit SSHImageImportState(QObject *parent = nullptr);
    ~SSHImageImportState() override;

    ImageImportStep step() const { return m_step; }
    void setStep(ImageImportStep step);
    const QString &imageName() const { return m_imageName; }
    bool hasImage() const { return m_image.width > 0; }
    bool isDragging() const { return m_isDragging; }
    void setDragging(bool dragging);
    bool isProcessing() const { return m_isProcessing; }
    // How far the running recognition got, 0–100, and what it does at that point.
    int recognitionPercent() const { return m_recognitionPercent; }
    RecognitionPhase recognitionPhase() const { return recognitionPhaseAt(m_recognitionPercent); }
    const std::optional<QString> &ocrError() const { return m_ocrError; }
    const QList<EditableHostEntry> &detectedEntries() const { return m_entries; }
    qsizetype duplicatesRemovedCount() const { return m_repeats; }
    qsizetype noiseRemovedCount() const { return m_noise; }
    const std::optional<QString> &suggestedSubgroup() const { return m_suggestedSubgroup; }

    SessionType sessionType() const { return m_sessionType; }
    void selectSessionType(SessionType type);
    QString defaultPortForSessionType() const;

    struct Details {
        QString username;
        QString port = QStringLiteral("22");
        EnvironmentID environment = EnvironmentID::dev;
        QString subgroup;
        QString domain;
        bool operator==(const Details &) const = default;
    };
    const Details &details() const { return m_details; }
    void setDetails(const Details &details);
    bool subgroupAccepted() const { return m_subgroupAccepted; }


    // ---- the image ----------------------------------------------------------------------
    void loadImage(const GrayImage &image, const QString &name);
    // An image the program cannot read (an unsupported format).
    void reportUnreadableImage(const QString &name);
    void runRecognition();
    // Stops the running recognition and goes back to the upload step with the image kept;
    // nothing of the stopped run is kept, the hosts of an earlier one stay.
    void cancelRecognition();
    // Back to the upload step for another image; the hosts stay until it has been read.
    void retryWithNewImage();
    void applyRecognitionResult(const HostRecognition &result);

    // ---- hosts --------------------------------------------------------------------------
    void addHost(const QString &host);
    void removeHost(const QUuid &id);
    void setHost(const QUuid &id, const QString &host);
    void adoptSuggestedSubgroupIfUnset();
    void acceptSuggestedSubgroup();
    void ignoreSuggestedSubgroup();

    // ---- rows ---------------------------------------------------------------------------
    void buildPreviewRows(const QList<Session> &sessions);
    void editRow(const ImportPreviewRow &row, const QList<Session> &sessions);
    // A change of name, environment or subgroup: stored as it is, the row's checks stay.
    void setRow(const ImportPreviewRow &row);
    qsizetype willSkipCount() const { return skippedDuplicateCount(); }

private:
    ImportPreviewRow markDuplicate(ImportPreviewRow row, const QList<Session> &sessions) const;
    ImportBatchRules batchRules() const override;
    void enterResult() override;
    void dropRecognition();

    ImageImportStep m_step = ImageImportStep::upload;
    GrayImage m_image;
    QString m_imageName;
    bool m_isDragging = false;
    bool m_isProcessing = false;
    int m_recognitionPercent = 0;
    std::optional<QString> m_ocrError;
    QList<EditableHostEntry> m_entries;
    qsizetype m_repeats = 0;
    qsizetype m_noise = 0;
    std::optional<QString> m_suggestedSubgroup;
    SessionType m_sessionType = SessionType::ssh;
    Details m_details;
    // The user picked the environment (the shared one, or a row's): updates then apply it.
    bool m_environmentChosen = false;
    QSet<QUuid> m_rowsWithChosenEnvironment;
    bool m_subgroupAccepted = false;
    QFutureWatcher<HostRecognition> *m_recognition = nullptr;
};

} // namespace obre
