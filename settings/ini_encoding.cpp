#include "settings/ini_encoding.h"

#include <memory>

#include <QString>
#include <QStringDecoder>
#include <QtEndian>

namespace tunvell {

namespace {

const QByteArray UTF16_LE_MARK("\xFF\xFE");
const QByteArray UTF16_BE_MARK("\xFE\xFF");

// True when the units pair every surrogate: the text holds whole characters.
bool PairsEverySurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (unit.isSurrogate()) {
            return false;
        }
    }
    return true;
}

// The units of a whole UTF-16 text, byte-order mark included.
QString Utf16Units(QByteArrayView bytes, bool littleEndian) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar* unit = reinterpret_cast<const uchar*>(bytes.data()) + 2 * i;
        units[i] = littleEndian ? qFromLittleEndian<char16_t>(unit) : qFromBigEndian<char16_t>(unit);
    }
    return text;
}

}  // namespace

IniFileText DecodeIniFile(const QByteArray& bytes) {
    const bool littleEndian = bytes.startsWith(UTF16_LE_MARK);
    if (!littleEndian && !bytes.startsWith(UTF16_BE_MARK)) {
        return {bytes, IniEncoding::EightBit};
    }
    // An odd last byte belongs to no unit: it is read as nothing.
    const QString text = Utf16Units(bytes, littleEndian);
    const bool whole = bytes.size() % 2 == 0 && PairsEverySurrogate(text);
    return {text.toUtf8(), littleEndian && whole ? IniEncoding::Utf16Le : IniEncoding::ReadOnly};
}

std::function<bool(QByteArrayView)> EncodingWriter(IniEncoding encoding,
                                                   std::function<bool(QByteArrayView)> write) {
    if (encoding != IniEncoding::Utf16Le) {
        return write;
    }
    // The editor cuts its output only between lines and around whole names
    // and values, yet the decoder keeps a cut character for the next piece
    // all the same. The signature at the start becomes the byte-order mark.
    auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8,
                                                    QStringDecoder::Flag::ConvertInitialBom);
    return [decoder, write = std::move(write)](QByteArrayView piece) {
        const QString text = decoder->decode(piece);
        QByteArray units(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), units.data());
        return write(units);
    };
}

}  // namespace tunvell
