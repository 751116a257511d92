#include "common/text8.h"

namespace swx {

QByteArray To_8Bit(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(text[i].unicode() & 0xFF);
    return out;
}

QString From_8Bit(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace swx
