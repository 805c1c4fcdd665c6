// libFuzzer target: the MIDI file reader, with the RIFF RMID unwrapping in
// front of it, on any bytes a .MID file may hold.

#include "media/gst/smfreader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString why;
    const auto smf = mci::gst::standardMidiFile(bytes, &why);
    if (!smf)
        return why.isEmpty() ? (abort(), 0) : 0;
    const auto info = mci::gst::readSmf(*smf, &why);
    if (info && (info->lengthUs < 0 || info->lengthMs() < 0 || info->trackCount < 1))
        abort();
    if (!info && why.isEmpty())
        abort();
    return 0;
}
