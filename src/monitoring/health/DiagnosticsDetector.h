#pragma once

#include "model/Session.h"
#include "model/WorkspaceTab.h"
#include "monitoring/health/DiagnosticFinding.h"
#include "monitoring/health/DiagnosticsSources.h"

#include <QList>

namespace obre {

// What is wrong with the live state: host metrics against the thresholds, zombie tunnels,
// clashing local ports, a locked PROD, web tabs that lost their tunnel and RDP connections
// that cannot work. Each call reads its sources afresh and changes nothing. UI thread only.
class DiagnosticsDetector {
public:
    explicit DiagnosticsDetector(DiagnosticsSources sources);

    // Disk, memory, CPU and GPU findings of one session's latest reading.
    QList<DiagnosticFinding> hostMetricFindings(const Session &session) const;
    // Tunnel processes without a saved tunnel, then local ports claimed more than once.
    QList<DiagnosticFinding> tunnelFindings() const;
    // PROD hosts exist while PROD access is locked.
    QList<DiagnosticFinding> prodAuthFindings(const QList<Session> &sessions) const;
    // Web tabs whose linked tunnel was deleted or is gone.
    QList<DiagnosticFinding> webTabFindings(const QList<WorkspaceTab> &activeTabs) const;
    // Saved RDP connections that cannot connect, then live sessions reconnecting or failed.
    QList<DiagnosticFinding> rdpFindings(const QList<Session> &sessions) const;

    const DiagnosticsSources &sources() const { return m_sources; }

    // The title and id code of a failed RDP connection.
    static std::pair<QString, QString> rdpFailureTitleAndCode(const RDPError &error);
    // The upper-case UUID text ids are written with; the short form is its first 8 characters.
    static QString idText(const QUuid &id);

private:
    DiagnosticsSources m_sources;
};

} // namespace obre
