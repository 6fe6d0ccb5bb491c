#include "tunnels/TunnelPresetStore.h"

#include "console/AppLogger.h"
#include "core/JsonObjectWriter.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace obre {

QString TunnelPresetStore::defaultPath()
{
    return AppPaths::dataFile(QStringLiteral("tunnel_presets.json"));
}

TunnelPresetStore::TunnelPresetStore(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    load();
}

void TunnelPresetStore::load()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_saveAllowed = false;
        m_loadProblem = QStringLiteral("Tunnel presets could not be read: %1").arg(file.errorString());
        AppLogger::shared().error(*m_loadProblem, LogSource::tunnels);
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        m_saveAllowed = false;
        m_loadProblem = QStringLiteral("Tunnel presets were not loaded: \"%1\" is not a list of presets. It is left "
                                       "unchanged and presets are not saved until it is repaired or removed.")
                            .arg(m_path);
        AppLogger::shared().error(*m_loadProblem, LogSource::tunnels);
        return;
    }
    QStringList skipped;
    const QJsonArray elements = document.array();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const auto preset = TunnelPreset::fromJson(elements.at(i));
        if (preset) {
            m_presets.append(*preset);
        } else {
            m_unreadable.append(elements.at(i));
            skipped.append(QStringLiteral("preset %1: %2").arg(i + 1).arg(preset.error()));
        }
    }
    if (!skipped.isEmpty()) {
        m_loadProblem = QStringLiteral("%1 tunnel preset(s) could not be read and were skipped (%2).")
                            .arg(skipped.size())
                            .arg(skipped.join(QStringLiteral("; ")));
        AppLogger::shared().warning(*m_loadProblem, LogSource::tunnels);
    }
}

void TunnelPresetStore::setPresets(const QList<TunnelPreset> &presets)
{
    if (presets == m_presets)
        return;
    m_presets = presets;
    emit presetsChanged();
}

std::optional<QString> TunnelPresetStore::save()
{
    if (m_path.isEmpty())
        return std::nullopt;
    if (!m_saveAllowed)
        return m_loadProblem;
    // Compact, each preset's keys in the order of its fields.
    QByteArrayList elements;
    for (const TunnelPreset &preset : std::as_const(m_presets))
        elements.append(preset.toJsonText());
    for (const QJsonValue &element : std::as_const(m_unreadable))
        elements.append(json::compactText(element));
    // The folder is made again when it went missing since the start; that it could not be
    // made shows as the write's own error.
    AppPaths::ensurePrivateDirectory(QFileInfo(m_path).absolutePath());
    const auto written = AtomicFile::replace(m_path, '[' + elements.join(',') + ']');
    if (!written) {
        const QString problem = QStringLiteral("Tunnel presets could not be saved: %1").arg(written.error());
        AppLogger::shared().error(problem, LogSource::tunnels);
        return problem;
    }
    return std::nullopt;
}

} // namespace obre

#include "moc_TunnelPresetStore.cpp"
