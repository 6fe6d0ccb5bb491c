/*
 * Stands in for a live remote-desktop session: calls that send or change something are written to
 * public counters and lists, and queries hand back public fields a test sets beforehand. The two
 * sides are not linked, so a connect or resize leaves size, frame and certificate as they were.
 * Pointer, key, character and focus input all draw their numbers from one counter, which gives a
 * single rising order across the kinds.
 */
#pragma once

// A remote-desktop driver that records what is sent to it and answers with what a test sets.
#include "rdp/session/RDPSessionDriver.h"

#include <QList>

#include <optional>
#include <utility>

namespace obre::test {

struct FakeRDPDriver final : RDPSessionDriver {
    struct Pointer {
        int flags = 0, x = 0, y = 0;
        bool extended = false;
        bool operator==(const Pointer &) const = default;
    };

    // The first number of a pair is the flags, the second the scancode or codepoint; in resizes it
    // is width, then height.
    QList<std::pair<int, int>> keys;
    QList<std::pair<int, int>> unicode;
    QList<std::pair<int, int>> resizes;
    QList<Pointer> pointers;
    int connects = 0;
    int disconnects = 0;
    int reconnectNows = 0;
    int teardowns = 0;
    int focusIns = 0;
    QString lastPassword;
    RDPConnectionConfig lastConfig;
    std::optional<quint32> rtt;
    // Unlike the other optional answers this one starts filled, so a test of a session without a
    // known desktop size has to reset it.
    std::optional<std::pair<int, int>> size = std::pair{1920, 1080};
    std::optional<RDPCertificateInfo> certificate;
    std::optional<RDPNegotiatedSecurity> security;
    std::optional<RDPFrameSnapshot> frame;
    // The number given to the latest input. It is raised before it is returned, so the first input
    // gets 1 and 0 means none was sent.
    quint64 seq = 0;
    RDPInputOutcome outcome = RDPInputOutcome::delivered;

    void connect(const RDPConnectionConfig &config, const QString &password) override
    {
        ++connects;
        lastConfig = config;
        lastPassword = password;
    }
    void disconnect() override { ++disconnects; }
    void reconnectNow() override { ++reconnectNows; }
    void teardown() override { ++teardowns; }
    std::optional<RDPFrameSnapshot> frameSnapshot() override { return frame; }
    bool updateFrame(RDPFrameSnapshot &into) override
    {
        // Without a frame the caller's snapshot stays untouched; with one, every call answers
        // true, even if the frame has not changed since the last.
        if (!frame)
            return false;
        into = *frame;
        return true;
    }
    std::optional<RDPCertificateInfo> certificateInfo() override { return certificate; }
    void requestResize(int w, int h) override { resizes.append({w, h}); }
    std::optional<quint32> rttMilliseconds() override { return rtt; }
    std::optional<std::pair<int, int>> desktopSize() override { return size; }
    std::optional<RDPNegotiatedSecurity> negotiatedSecurity() override { return security; }
    quint64 sendPointer(int flags, int x, int y) override
    {
        pointers.append({flags, x, y, false});
        return ++seq;
    }
    quint64 sendExtendedPointer(int flags, int x, int y) override
    {
        pointers.append({flags, x, y, true});
        return ++seq;
    }
    quint64 sendKey(int flags, int scancode) override
    {
        keys.append({flags, scancode});
        return ++seq;
    }
    quint64 sendUnicode(int flags, int codepoint) override
    {
        unicode.append({flags, codepoint});
        return ++seq;
    }
    quint64 sendFocusIn() override
    {
        ++focusIns;
        return ++seq;
    }
    // The range asked about is ignored: one outcome holds for all inputs until a test sets
    // another.
    RDPInputOutcome inputOutcome(quint64, quint64) override { return outcome; }
    void setClipboardSharing(bool enabled) override { sharing = enabled; }
    void setViewFocused(bool) override {}
    void localClipboardChanged(const QString &text, const QStringList &files) override
    {
        // Recorded whether or not sharing is on, so a test can see what the caller passed in
        // either state.
        localClipboard.append({text, files});
    }
    bool sharing = false;
    QList<std::pair<QString, QStringList>> localClipboard;
};

} // namespace obre::test
