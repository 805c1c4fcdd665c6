// libFuzzer target: our reading of a WAV file's header, on any bytes a .WAV
// file may start with.

#include "media/gst/wavheader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString why;
    const auto header = mci::gst::readWaveHeader(bytes, qint64(size), &why);
    if (!header)
        return why.isEmpty() ? (abort(), 0) : 0;
    if (header->dataBytes < 0 || header->dataBytes > qint64(size))
        abort();
    if (const auto lengthMs = header->lengthMs(); lengthMs && *lengthMs < 0)
        abort();
    return 0;
}
