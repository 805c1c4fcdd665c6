#include "media/gst/wavheader.h"

#include "media/gst/bytereader.h"
#include "media/gst/riff.h"

#include <algorithm>

namespace mci::gst {

namespace {

bool readFormat(const QByteArray &chunk, WaveHeader &header)
{
    const auto *begin = reinterpret_cast<const uchar *>(chunk.constData());
    ByteReader in(begin, begin + chunk.size());
    quint32 tag = 0;
    quint32 channels = 0;
    if (!in.littleEndian(2, &tag) || !in.littleEndian(2, &channels)
        || !in.littleEndian(4, &header.sampleRate) || !in.littleEndian(4, &header.bytesPerSecond))
        return false;
    header.formatTag = quint16(tag);
    header.channels = quint16(channels);
    return true;
}

}  // namespace

std::optional<qint64> WaveHeader::lengthMs() const
{
    if (factSamples && sampleRate > 0)
        return qint64(*factSamples) * 1000 / sampleRate;
    if (bytesPerSecond > 0)
        return dataBytes * 1000 / bytesPerSecond;
    return std::nullopt;
}

std::optional<WaveHeader> readWaveHeader(const QByteArray &head, qint64 fileSize, QString *why)
{
    const auto chunks = riffChunks(head, "WAVE", why);
    if (!chunks)
        return std::nullopt;
    WaveHeader header;
    bool haveFormat = false;
    for (const RiffChunk &chunk : *chunks) {
        if (chunk.type == "fmt ") {
            haveFormat = readFormat(chunk.data, header);
        } else if (chunk.type == "fact") {
            const auto *begin = reinterpret_cast<const uchar *>(chunk.data.constData());
            quint32 samples = 0;
            if (ByteReader(begin, begin + chunk.data.size()).littleEndian(4, &samples))
                header.factSamples = samples;
        } else if (chunk.type == "data") {
            if (!haveFormat)
                break;
            header.dataBytes = std::clamp<qint64>(fileSize - chunk.offset, 0, chunk.length);
            header.endsInPadByte
                = chunk.length % 2 == 1 && fileSize == chunk.offset + chunk.length + 1;
            return header;
        }
    }
    if (why)
        *why = haveFormat ? QStringLiteral("no data chunk")
                          : QStringLiteral("no format chunk before the data");
    return std::nullopt;
}

}  // namespace mci::gst
