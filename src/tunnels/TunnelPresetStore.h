#pragma once

#include "model/TunnelPreset.h"

#include <QJsonArray>
#include <QList>
#include <QObject>

#include <optional>

namespace obre {

// The tunnel wizard's presets, in memory and in "tunnel_presets.json". Presets are read one
// by one: one that does not read is skipped, reported once, and written back unchanged by
// the next save, so it is never lost. A file that is no list at all is left as it is: the
// store then refuses to save over it. Written atomically with mode 0600. UI thread only.
class TunnelPresetStore : public QObject {
    Q_OBJECT
public:

    // Loads the file at `path` (empty: no file; nothing is read or written).
    explicit TunnelPresetStore(const QString &path, QObject *parent = nullptr);

    static QString defaultPath();
    const QString &fileURL() const { return m_path; }

    const QList<TunnelPreset> &presets() const { return m_presets; }
    void setPresets(const QList<TunnelPreset> &presets);

    // Writes the list; the reason when the file kept its old content.
    std::optional<QString> save();

    // What the load met: the skipped presets, or why the file could not be read at all.
    const std::optional<QString> &loadProblem() const { return m_loadProblem; }

signals:
    void presetsChanged();

private:
    void load();

    QString m_path;
    QList<TunnelPreset> m_presets;
    QJsonArray m_unreadable; // skipped elements, kept as they were
    std::optional<QString> m_loadProblem;
    bool m_saveAllowed = true;
};

} // namespace obre
