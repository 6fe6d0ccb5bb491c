#include "sessionimport/TextRecognizer.h"

#include <QRegularExpression>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QStringList>

#include <algorithm>
#include <memory>

// The recogniser's own thread team: one thread per recognition. Its default team spins
// while it waits, which on a busy machine turns a second's work into minutes.
extern "C" void omp_set_num_threads(int count);
extern "C" void omp_set_dynamic(int dynamic);

namespace obre {

namespace {

// The recogniser's word loop asks its cancel function before each word, with the monitor's
// percentage of the words read so far already updated: both questions go through it.
struct WordWatch {
    const RecognitionMonitor *monitor;
    tesseract::ETEXT_DESC *desc;
    int reported = -1;
};

bool cancelBetweenWords(void *data, int)
{
    auto *watch = static_cast<WordWatch *>(data);
    const int words = std::clamp(int(watch->desc->progress), 0, 100);
    const int start = recognitionPhaseStart(RecognitionPhase::reading);
    const int percent = start + words * (recognitionPhaseStart(RecognitionPhase::picking) - start) / 100;
    if (percent > watch->reported) {
        watch->reported = percent;
        watch->monitor->report(percent);
    }
    return watch->monitor->isCancelled();
}

// Small bitmap fonts (xterm's default among them) draw a dot as one pixel, which the
// recogniser reads as a comma: four numbers of up to three digits joined by commas or dots
// are an address when each is at most 255 and one of the last three has fewer than three
// digits (a number grouped in thousands never has).
QString mendAddresses(const QString &line)
{
    static const QRegularExpression quad(
        QStringLiteral(R"((?<![\p{L}\p{N}.,])(\d{1,3})[.,](\d{1,3})[.,](\d{1,3})[.,](\d{1,3})(?![\p{L}\p{N}]|[.,]\d))"));
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = quad.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!match.captured(0).contains(u','))
            continue;
        bool bytes = true;
        bool shortGroup = false;
        for (int group = 1; group <= 4; ++group) {
            bytes = bytes && match.captured(group).toInt() <= 255;
            shortGroup = shortGroup || (group > 1 && match.captured(group).size() < 3);
        }
        if (!bytes || !shortGroup)
            continue;
        out += QStringView(line).sliced(last, match.capturedStart(0) - last);
        out += QString(match.captured(0)).replace(u',', u'.');
        last = match.capturedEnd(0);
    }
    return last == 0 ? line : out + QStringView(line).sliced(last).toString();
}

// In a lower-case word with digits, a capital O beside a digit is a zero read as a letter
// ("dbO1"): host names are written in one case.
QString mendZeros(const QString &line)
{
    static const QRegularExpression word(QStringLiteral(R"([\p{L}\p{N}._-]+)"));
    QString out = line;
    for (QRegularExpressionMatchIterator it = word.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString text = match.captured(0);
        bool lower = false;
        bool otherCapital = false;
        for (const QChar c : text) {
            lower = lower || c.isLower();
            otherCapital = otherCapital || (c.isUpper() && c != u'O');
        }
        if (!lower || otherCapital)
            continue;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u'O' && ((i > 0 && text[i - 1].isDigit()) || (i + 1 < text.size() && text[i + 1].isDigit())))
                out[match.capturedStart(0) + i] = u'0';
    }
    return out;
}

} // namespace

RecognitionPhase recognitionPhaseAt(int percent)
{
    RecognitionPhase phase = RecognitionPhase::loading;
    for (RecognitionPhase candidate : allRecognitionPhases)
        if (percent >= recognitionPhaseStart(candidate))
            phase = candidate;
    return phase;
}

QString recognitionPhaseText(RecognitionPhase phase)
{
    switch (phase) {
    case RecognitionPhase::loading:
        return QStringLiteral("Loading the recognition data\u2026");
    case RecognitionPhase::layout:
        return QStringLiteral("Finding the lines of text\u2026");
    case RecognitionPhase::reading:
        return QStringLiteral("Reading the text\u2026");
    case RecognitionPhase::picking:
        break;
    }
    return QStringLiteral("Picking out host names\u2026");
}

QString recognitionCancelled()
{
    return QStringLiteral("Recognition cancelled.");
}

std::expected<QString, QString> recognizeText(const GrayImage &image, const RecognitionMonitor &monitor)
{
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() < qsizetype(image.width) * image.height)
        return std::unexpected(QStringLiteral("OCR failed: the image is empty."));
    monitor.report(recognitionPhaseStart(RecognitionPhase::loading));
    omp_set_dynamic(1);
    omp_set_num_threads(1);
    tesseract::TessBaseAPI api;
    // Words as they stand on the screen: no dictionary correcting host names into words.
    std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
    std::vector<std::string> values{"F", "F"};
    if (api.Init(nullptr, "eng", tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false) != 0)
        return std::unexpected(QStringLiteral("OCR failed: the English recognition data could not be loaded."));
    if (monitor.isCancelled())
        return std::unexpected(recognitionCancelled());
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(reinterpret_cast<const unsigned char *>(image.pixels.constData()), image.width, image.height, 1,
                 image.width);
    // Finding the lines is one call the recogniser does not report on; the words are.
    monitor.report(recognitionPhaseStart(RecognitionPhase::layout));
    tesseract::ETEXT_DESC desc;
    WordWatch watch{&monitor, &desc};
    desc.cancel = &cancelBetweenWords;
    desc.cancel_this = &watch;
    const int recognised = api.Recognize(&desc);
    if (monitor.isCancelled())
        return std::unexpected(recognitionCancelled());
    if (recognised != 0)
        return std::unexpected(QStringLiteral("OCR failed: the recogniser could not read the image."));
    // The recogniser reads a table's columns as blocks of their own, one after another; the
    // lines are put back into the rows they stand in, so that a row's name and address stay
    // on one line.
    QList<PlacedTextLine> placed;
    if (const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator()); it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            const std::unique_ptr<char[]> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (line && it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                placed.append({QString::fromUtf8(line.get()), left, top, bottom});
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.End();
    monitor.report(recognitionPhaseStart(RecognitionPhase::picking));
    // Blank lines between blocks carry nothing.
    QStringList lines;
    for (const QString &line : joinLinesByRow(placed))
        if (!line.trimmed().isEmpty())
            lines << tidyRecognisedLine(line);
    return lines.join(u'\n');
}

QStringList joinLinesByRow(QList<PlacedTextLine> lines)
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const PlacedTextLine &a, const PlacedTextLine &b) { return a.top < b.top; });
    struct Row {
        int top;
        int bottom;
        QList<PlacedTextLine> pieces;
    };
    QList<Row> rows;
    for (const PlacedTextLine &line : std::as_const(lines)) {
        const int middle = (line.top + line.bottom) / 2;
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row &r) {
            const int rowMiddle = (r.top + r.bottom) / 2;
            return (middle >= r.top && middle <= r.bottom) || (rowMiddle >= line.top && rowMiddle <= line.bottom);
        });
        if (row == rows.end()) {
            rows.append({line.top, line.bottom, {line}});
            continue;
        }
        row->pieces.append(line);
    }
    QStringList joined;
    for (Row &row : rows) {
        std::stable_sort(row.pieces.begin(), row.pieces.end(),
                         [](const PlacedTextLine &a, const PlacedTextLine &b) { return a.left < b.left; });
        QStringList texts;
        for (const PlacedTextLine &piece : std::as_const(row.pieces))
            texts << piece.text.trimmed();
        joined << texts.join(u' ');
    }
    return joined;
}

QString tidyRecognisedLine(QString line)
{
    // In monospace text the recogniser tends to read a hyphen between two words as a word of
    // its own ("web- frontend -3"): a hyphen with a letter or digit on one side and a blank on
    // the other joins its neighbours.
    static const QRegularExpression looseHyphen(QStringLiteral(R"((?<=[\p{L}\p{N}])-[ ]+(?=[\p{L}\p{N}])|(?<=[\p{L}\p{N}])[ ]+-(?=[\p{L}\p{N}]))"));
    return mendZeros(mendAddresses(line.replace(looseHyphen, QStringLiteral("-"))));
}

} // namespace obre
