// libFuzzer target: the MIDI file reader, with the RIFF RMID unwrapping in
// front of it, on any bytes a .MID file may hold; and the normalised file
// it makes for the synthesizer, read again.

#include "media/gst/smfreader.h"

#include <cstdlib>

namespace {

// The normalised file is one plain track that reads as the same sequence
// and normalises to itself.
bool readsTheSame(const mci::gst::SmfInfo &info)
{
    const auto again = mci::gst::readSmf(info.normalised);
    return again && again->format == 0 && again->trackCount == 1 && again->endTick == info.endTick
        && again->lengthUs == info.lengthUs && again->programs == info.programs
        && again->normalised == info.normalised;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString why;
    const auto smf = mci::gst::standardMidiFile(bytes, &why);
    if (!smf)
        return why.isEmpty() ? (abort(), 0) : 0;
    const auto info = mci::gst::readSmf(*smf, &why);
    if (!info)
        return why.isEmpty() ? (abort(), 0) : 0;
    if (info->lengthUs < 0 || info->lengthMs() < 0 || info->trackCount < 1)
        abort();
    if (!readsTheSame(*info))
        abort();
    return 0;
}
