#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace mci::gst {

// What the header of a WAV file says, read by our own code: wavparse
// cannot say how long an MP3 or other compressed WAV file is before it
// has played it, and takes twice the true byte rate from the header of a
// mono IMA or MS ADPCM file.
struct WaveHeader
{
    quint16 formatTag = 0;  // 1 PCM, 2 MS ADPCM, 0x11 IMA ADPCM, 0x55 MP3 ...
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint32 bytesPerSecond = 0;
    quint16 blockAlign = 0;
    std::optional<quint32> factSamples;  // samples per channel, from a "fact" chunk
    qint64 dataBytes = 0;  // as far as the file holds them
    // The data chunk has an odd length and the file ends with its pad byte.
    // wavparse then looks for a chunk after it, finds a single byte and
    // plays nothing; told to ignore the length, it plays the samples and
    // that one byte, as 8-bit mono sounds of old games often need.
    bool endsInPadByte = false;

    // The samples per channel the file holds, where the header can count
    // them: for IMA and MS ADPCM, the whole blocks of the data at the block
    // alignment (no more than a "fact" chunk says); for other compressed
    // formats, a "fact" chunk's count. nullopt for PCM, whose length
    // wavparse works out right, and where nothing counts them.
    std::optional<qint64> countedSamples() const;
    // The length of those samples.
    std::optional<qint64> countedLengthMs() const;
    // countedLengthMs(), else the data at the stated byte rate; nullopt
    // when neither can be worked out.
    std::optional<qint64> lengthMs() const;
};

// Reads the chunks of a RIFF WAVE or Sony Wave64 file up to its "data"
// chunk from the file's first bytes `head`; `fileSize` bounds the data that
// a header claims. nullopt, with the reason in *why, for anything else.
std::optional<WaveHeader> readWaveHeader(const QByteArray &head, qint64 fileSize,
                                         QString *why = nullptr);

// Whether the bytes start a Sony Wave64 file (16-byte chunk names, 64-bit
// sizes), which wavparse does not read; some programs give it a .wav name.
bool isWave64(const QByteArray &head);

}  // namespace mci::gst
