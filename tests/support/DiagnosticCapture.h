#pragma once

// For tests of code that writes diagnostic lines (they link obre_core themselves).
#include "core/Diagnostics.h"

#include <QList>
#include <QStringList>

#include <mutex>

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

// Appends the whole lines ("[Tag] text") of one tag to a list of the test's while it lives;
// lines of other tags go on to the sink installed before.
class TaggedLineCapture {
public:
    TaggedLineCapture(QStringView tag, QStringList &into)
        : m_tag(tag.toString())
        , m_into(into)
    {
        m_previous = installDiagnosticSink([this](const DiagnosticLine &line) {
            if (line.tag != m_tag) {
                if (m_previous)
                    m_previous(line);
                return;
            }
            std::lock_guard lock(m_mutex);
            m_into << line.line();
        });
    }
    ~TaggedLineCapture() { installDiagnosticSink(m_previous); }
    TaggedLineCapture(const TaggedLineCapture &) = delete;
    TaggedLineCapture &operator=(const TaggedLineCapture &) = delete;

private:
    QString m_tag;
    QStringList &m_into;
    std::mutex m_mutex;
    DiagnosticSink m_previous;
};

} // namespace obre::test
