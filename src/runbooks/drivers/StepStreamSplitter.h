#pragma once

#include <QByteArray>
#include <QList>

namespace obre {

// One output stream of a shared remote shell that runs several steps, cut at the marks the
// shell prints around each step: "<mark>B\n" as a step begins, "<mark>E<status>\n" as it ends,
// "<mark>S\n" for a step it skipped. The mark is a random word of the session, so a step's own
// output can't pass for one by chance. A mark split across chunks is held until it is whole.
class StepStreamSplitter {
public:
    struct Piece {
        enum class Kind { output, began, ended, skipped };
        Kind kind = Kind::output;
        QByteArray bytes; // output
        int status = 0;   // ended
        bool operator==(const Piece &) const = default;
    };

    explicit StepStreamSplitter(QByteArray mark);

    QList<Piece> take(const QByteArray &chunk);
    // What is held back at the stream's end, as output.
    QByteArray rest();

private:
    QByteArray m_mark;
    QByteArray m_pending;
};

} // namespace obre
