#pragma once

// What the fuzz targets over Qt code share: the application object some Qt calls need, and
// fuzz bytes read as a text.

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzz {

// Once, from LLVMFuzzerInitialize; the object lives as long as the process.
inline void startApplication(int *argc, char ***argv)
{
    static std::unique_ptr<QCoreApplication> app(new QCoreApplication(*argc, *argv));
}

// The bytes as UTF-8, or as raw UTF-16 units (lone surrogates and all).
inline QString textOf(const uint8_t *data, size_t size, bool utf16)
{
    if (!utf16)
        return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return text;
}

} // namespace fuzz
