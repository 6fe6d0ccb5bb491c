#pragma once

// One row of `make bench`'s closing table: a figure of ours beside the same figure of a peer
// measured in the same run. scripts/run-benchmarks gathers these lines from every benchmark.

#include <QString>

#include <cstdio>

namespace obre::bench {

struct SummaryRow {
    QString figure;    // what was measured, with its unit ("key-to-echo median, ms")
    double ours = 0;
    QString peer;      // who it is measured beside ("xterm")
    double theirs = 0;
    QString goal;      // the target as a ratio of ours to theirs ("<= 1.0")
    bool met = false;
};

inline void printSummary(const SummaryRow &row)
{
    const double ratio = row.theirs != 0 ? row.ours / row.theirs : 0;
    std::printf("OBRE-SUMMARY\t%s\t%.2f\t%s\t%.2f\t%.2f\t%s\t%s\n", qPrintable(row.figure), row.ours,
                qPrintable(row.peer), row.theirs, ratio, qPrintable(row.goal), row.met ? "met" : "NOT MET");
    std::fflush(stdout);
}

// A peer that could not be measured is an error of the run, never a blank in the table.
inline void printPeerFailure(const QString &figure, const QString &peer, const QString &why)
{
    std::printf("OBRE-SUMMARY\t%s\t-\t%s\t-\t-\t-\tPEER FAILED: %s\n", qPrintable(figure), qPrintable(peer),
                qPrintable(why));
    std::fflush(stdout);
}

// Our own subject failed to run or to answer: an error of the run too.
inline void printFailure(const QString &figure, const QString &peer, const QString &why)
{
    std::printf("OBRE-SUMMARY\t%s\t-\t%s\t-\t-\t-\tFAILED: %s\n", qPrintable(figure), qPrintable(peer),
                qPrintable(why));
    std::fflush(stdout);
}

} // namespace obre::bench
