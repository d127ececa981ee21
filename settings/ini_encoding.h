#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>

namespace tunvell {

// How the bytes of a settings file are held for the line editor (ini_text.h),
// which reads 8-bit text.
enum class IniEncoding {
    EightBit,  // the bytes as they are: ASCII, UTF-8 with or without its signature, GBK...
    Utf16Le,   // UTF-16 LE with its byte-order mark, as Notepad saves "Unicode"
    ReadOnly,  // read, never written: UTF-16 BE, or UTF-16 LE that does not decode
};

struct IniFileText {
    // For the line editor: the bytes themselves, or for UTF-16 their UTF-8
    // with the signature standing for the byte-order mark.
    QByteArray text;
    IniEncoding encoding = IniEncoding::EightBit;
};

// A UTF-16 LE file is editable only when every unit decodes (whole units,
// surrogates in pairs), so that its text encodes back to the very same
// bytes: an edit then keeps every byte it is not about. What does not decode
// is still read, with replacement characters, but never written.
IniFileText DecodeIniFile(const QByteArray& bytes);

// Hands the line editor's output, piece by piece, to `write` in the file's
// own encoding. Only for EightBit and Utf16Le.
std::function<bool(QByteArrayView)> EncodingWriter(IniEncoding encoding,
                                                   std::function<bool(QByteArrayView)> write);

}  // namespace tunvell
