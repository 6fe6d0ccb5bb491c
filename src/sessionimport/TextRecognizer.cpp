#include "sessionimport/TextRecognizer.h"

#include <QRegularExpression>

#include <tesseract/baseapi.h>

#include <QStringList>

#include <memory>

// The recogniser's own thread team: one thread per recognition. Its default team spins
// while it waits, which on a busy machine turns a second's work into minutes.
extern "C" void omp_set_num_threads(int count);
extern "C" void omp_set_dynamic(int dynamic);

namespace obre {

std::expected<QString, QString> recognizeText(const GrayImage &image)
{
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() < qsizetype(image.width) * image.height)
        return std::unexpected(QStringLiteral("OCR failed: the image is empty."));
    omp_set_dynamic(1);
    omp_set_num_threads(1);
    tesseract::TessBaseAPI api;
    // Words as they stand on the screen: no dictionary correcting host names into words.
    std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
    std::vector<std::string> values{"F", "F"};
    if (api.Init(nullptr, "eng", tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false) != 0)
        return std::unexpected(QStringLiteral("OCR failed: the English recognition data could not be loaded."));
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(reinterpret_cast<const unsigned char *>(image.pixels.constData()), image.width, image.height, 1,
                 image.width);
    const std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.End();
    if (!text)
        return std::unexpected(QStringLiteral("OCR failed: the recogniser gave no result."));
    // Blank lines between blocks carry nothing. In monospace text the recogniser tends to
    // read a hyphen between two words as a word of its own ("web- frontend -3"): a hyphen
    // with a letter or digit on one side and a blank on the other joins its neighbours.
    static const QRegularExpression looseHyphen(QStringLiteral(R"((?<=[\p{L}\p{N}])-[ ]+(?=[\p{L}\p{N}])|(?<=[\p{L}\p{N}])[ ]+-(?=[\p{L}\p{N}]))"));
    QStringList lines;
    for (QString line : QString::fromUtf8(text.get()).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.replace(looseHyphen, QStringLiteral("-"));
    return lines.join(u'\n');
}

} // namespace obre
