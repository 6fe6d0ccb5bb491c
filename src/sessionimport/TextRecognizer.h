#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <expected>
#include <functional>

namespace obre {

// An image as the recogniser reads it: 8-bit grey, one byte per pixel, rows one after another.
struct GrayImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};

// The stretches of one recognition, in order. Each starts at its percentage of the whole
// run, so one rising percentage tells both how far the run got and what it does.
enum class RecognitionPhase { loading, layout, reading, picking };
inline constexpr std::array allRecognitionPhases{RecognitionPhase::loading, RecognitionPhase::layout,
                                                 RecognitionPhase::reading, RecognitionPhase::picking};
// "Reading the text…".
QString recognitionPhaseText(RecognitionPhase phase);
constexpr int recognitionPhaseStart(RecognitionPhase phase)
{
    constexpr int starts[] = {0, 5, 15, 95};
    return starts[int(phase)];
}
RecognitionPhase recognitionPhaseAt(int percent);

// Watches one recognition from the thread that runs it: `progress` gets the whole run's
// percentage as it rises, `cancelled` is asked between words. Either may be empty.
struct RecognitionMonitor {
    std::function<void(int percent)> progress;
    std::function<bool()> cancelled;
    void report(int percent) const
    {
        if (progress)
            progress(percent);
    }
    bool isCancelled() const { return cancelled && cancelled(); }
};

// The lines of text in the image, joined by line feeds, or "OCR failed: " and the reason.
// A cancelled run stops at the next word and returns recognitionCancelled().
// Blocks; run it off the UI thread.
std::expected<QString, QString> recognizeText(const GrayImage &image, const RecognitionMonitor &monitor = {});
QString recognitionCancelled();
// One line as the recogniser found it, with where it stands (pixels from the top left).
struct PlacedTextLine {
    QString text;
    int left = 0;
    int top = 0;
    int bottom = 0;
};
// The lines as rows on the screen, top to bottom: lines beside each other (each one's middle
// within the other's height) are one row, joined left to right by a blank.
QStringList joinLinesByRow(QList<PlacedTextLine> lines);
// One line as the recogniser read it, with its usual misreadings of screen text mended:
// loose hyphens, commas for the dots of an address, capital O for a zero in a host name.
QString tidyRecognisedLine(QString line);

} // namespace obre
