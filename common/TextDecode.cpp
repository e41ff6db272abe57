/*
 * Mark-less bytes, which detectEncoding reports as Gbk, are first decoded as strict UTF-8; only
 * when that decoder reports an error does the GBK decoding of decode() apply.
 */
#include "common/TextDecode.h"

#include "common/TextFile.h"

#include <QStringDecoder>

namespace TextDecode {

QStringList linesOfUtf8OrAnsi(const QByteArray &bytes)
{
    if (TextFile::detectEncoding(bytes) == TextFile::Encoding::Gbk) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return TextFile::splitLines(text);
    }
    return TextFile::decode(bytes).lines;
}

} // namespace TextDecode
