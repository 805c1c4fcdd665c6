#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace mci::gst {

// What the header of a WAV file says, read by our own code: wavparse
// cannot say how long an MP3 or other compressed WAV file is before it
// has played it.
struct WaveHeader
{
    quint16 formatTag = 0;  // 1 PCM, 2 MS ADPCM, 0x11 IMA ADPCM, 0x55 MP3 ...
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint32 bytesPerSecond = 0;
    std::optional<quint32> factSamples;  // samples per channel, from a "fact" chunk
    qint64 dataBytes = 0;  // as far as the file holds them
    // The data chunk has an odd length and the file ends with its pad byte.
    // wavparse then looks for a chunk after it, finds a single byte and
    // plays nothing; told to ignore the length, it plays the samples and
    // that one byte, as 8-bit mono sounds of old games often need.
    bool endsInPadByte = false;

    // The length the header implies: the sample count of a "fact" chunk
    // where there is one, else the data at the stated byte rate; nullopt
    // when neither can be worked out.
    std::optional<qint64> lengthMs() const;
};

// Reads the chunks of a RIFF WAVE file up to its "data" chunk from the
// file's first bytes `head`; `fileSize` bounds the data that a header
// claims. nullopt, with the reason in *why, for anything else.
std::optional<WaveHeader> readWaveHeader(const QByteArray &head, qint64 fileSize,
                                         QString *why = nullptr);

}  // namespace mci::gst
