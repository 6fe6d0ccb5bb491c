#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace obre {

// The bytes as UTF-8 text, or an empty text when they are not valid UTF-8 (output cut inside a
// character included): shown empty rather than mangled.
inline QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace obre
