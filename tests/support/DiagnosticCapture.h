#pragma once

// For tests of code that writes diagnostic lines (they link obre_core themselves).
#include "core/Diagnostics.h"

#include <QList>

namespace obre::test {

// Collects the diagnostic lines written while it lives, in place of standard output.
class DiagnosticCapture {
public:
    DiagnosticCapture()
    {
        m_previous = installDiagnosticSink([this](const DiagnosticLine &line) { m_lines << line; });
    }
    ~DiagnosticCapture() { installDiagnosticSink(m_previous); }
    DiagnosticCapture(const DiagnosticCapture &) = delete;
    DiagnosticCapture &operator=(const DiagnosticCapture &) = delete;

    const QList<DiagnosticLine> &lines() const { return m_lines; }

private:
    QList<DiagnosticLine> m_lines;
    DiagnosticSink m_previous;
};

} // namespace obre::test
