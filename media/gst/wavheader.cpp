#include "media/gst/wavheader.h"

#include "media/gst/bytereader.h"
#include "media/gst/riff.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace mci::gst {

namespace {

constexpr quint16 kPcm = 0x0001;
constexpr quint16 kMsAdpcm = 0x0002;
constexpr quint16 kFloat = 0x0003;
constexpr quint16 kImaAdpcm = 0x0011;
constexpr quint16 kExtensible = 0xfffe;

// Wave64 names a chunk by a GUID: the file's own, and for the chunks a RIFF
// file also has, the RIFF name followed by the same twelve bytes.
const QByteArray kWave64Riff = QByteArray::fromHex("726966662e91cf11a5d628db04c10000");
const QByteArray kWave64Suffix = QByteArray::fromHex("f3acd3118cd100c04f8edb8a");
constexpr int kWave64GuidBytes = 16;
constexpr int kWave64ChunkHeader = kWave64GuidBytes + 8;  // the GUID, then a size that counts both

// A chunk of either layout.
struct Chunk
{
    QByteArray type;  // "fmt ", "data" ...; a Wave64 chunk of no RIFF name: its GUID
    qint64 offset = 0;  // of the chunk's data, from the start of the file
    qint64 length = 0;  // as the chunk's header says
    QByteArray data;  // what of it the bytes given hold
};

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
    quint32 blockAlign = 0;
    header.blockAlign = in.littleEndian(2, &blockAlign) ? quint16(blockAlign) : 0;
    return true;
}

std::optional<std::vector<Chunk>> riffWaveChunks(const QByteArray &head, QString *why)
{
    const auto riff = riffChunks(head, "WAVE", why);
    if (!riff)
        return std::nullopt;
    std::vector<Chunk> chunks;
    for (const RiffChunk &chunk : *riff)
        chunks.push_back({chunk.type, chunk.offset, chunk.length, chunk.data});
    return chunks;
}

// A 64-bit size, held at a count no file reaches where it claims more.
bool readSize64(ByteReader &in, qint64 *size)
{
    quint32 low = 0;
    quint32 high = 0;
    if (!in.littleEndian(4, &low) || !in.littleEndian(4, &high))
        return false;
    *size = high >= 0x40000000u ? std::numeric_limits<qint64>::max() / 2
                                : qint64(high) << 32 | qint64(low);
    return true;
}

// The chunks of a Wave64 file, in order, as far as the bytes and the file's
// own size go; each chunk starts on an 8-byte boundary.
std::optional<std::vector<Chunk>> wave64Chunks(const QByteArray &head, QString *why)
{
    const auto *begin = reinterpret_cast<const uchar *>(head.constData());
    ByteReader in(begin, begin + head.size());
    qint64 fileSize = 0;
    if (!in.skip(kWave64GuidBytes) || !readSize64(in, &fileSize)
        || head.mid(in.here() - begin, kWave64GuidBytes) != "wave" + kWave64Suffix) {
        if (why)
            *why = QStringLiteral("not a Wave64 WAVE file");
        return std::nullopt;
    }
    in.skip(kWave64GuidBytes);
    ByteReader body(in.here(),
                    in.here()
                        + std::clamp<qint64>(fileSize - (in.here() - begin), 0, in.remaining()));
    std::vector<Chunk> chunks;
    while (body.remaining() >= kWave64ChunkHeader) {
        Chunk chunk;
        const QByteArray guid(reinterpret_cast<const char *>(body.here()), kWave64GuidBytes);
        chunk.type = guid.endsWith(kWave64Suffix) ? guid.left(4) : guid;
        body.skip(kWave64GuidBytes);
        qint64 size = 0;
        readSize64(body, &size);
        if (size < kWave64ChunkHeader) {
            if (why)
                *why = QStringLiteral("a Wave64 chunk smaller than its own header");
            return std::nullopt;
        }
        chunk.length = size - kWave64ChunkHeader;
        chunk.offset = body.here() - begin;
        const qint64 held = std::min(chunk.length, body.remaining());
        chunk.data = QByteArray(reinterpret_cast<const char *>(body.here()), qsizetype(held));
        chunks.push_back(chunk);
        body.skip(held);
        body.skip(std::min<qint64>((8 - size % 8) % 8, body.remaining()));
    }
    return chunks;
}

}  // namespace

// IMA ADPCM codes a block's first sample per channel in its 4-byte header
// and every other one in 4 bits; MS ADPCM its first two in a 7-byte header
// and every other one in 4 bits. A decoder plays whole blocks only.
std::optional<qint64> WaveHeader::countedSamples() const
{
    int blockHeader = 0;
    int samplesInHeader = 0;
    if (formatTag == kImaAdpcm) {
        blockHeader = 4 * channels;
        samplesInHeader = 1;
    } else if (formatTag == kMsAdpcm) {
        blockHeader = 7 * channels;
        samplesInHeader = 2;
    }
    if (blockHeader > 0 && blockAlign > blockHeader) {
        const qint64 perBlock = qint64(blockAlign - blockHeader) * 2 / channels + samplesInHeader;
        const qint64 held = dataBytes / blockAlign * perBlock;
        return factSamples ? std::min<qint64>(*factSamples, held) : held;
    }
    if (factSamples && formatTag != kPcm && formatTag != kFloat && formatTag != kExtensible)
        return *factSamples;
    return std::nullopt;
}

std::optional<qint64> WaveHeader::countedLengthMs() const
{
    const std::optional<qint64> samples = countedSamples();
    if (!samples || sampleRate == 0)
        return std::nullopt;
    return *samples * 1000 / sampleRate;
}

std::optional<qint64> WaveHeader::lengthMs() const
{
    if (const std::optional<qint64> counted = countedLengthMs())
        return counted;
    if (bytesPerSecond > 0)
        return dataBytes * 1000 / bytesPerSecond;
    return std::nullopt;
}

bool isWave64(const QByteArray &head)
{
    return head.startsWith(kWave64Riff);
}

std::optional<WaveHeader> readWaveHeader(const QByteArray &head, qint64 fileSize, QString *why)
{
    const bool wave64 = isWave64(head);
    const auto chunks = wave64 ? wave64Chunks(head, why) : riffWaveChunks(head, why);
    if (!chunks)
        return std::nullopt;
    WaveHeader header;
    bool haveFormat = false;
    for (const Chunk &chunk : *chunks) {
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
                = !wave64 && chunk.length % 2 == 1 && fileSize == chunk.offset + chunk.length + 1;
            return header;
        }
    }
    if (why)
        *why = haveFormat ? QStringLiteral("no data chunk")
                          : QStringLiteral("no format chunk before the data");
    return std::nullopt;
}

}  // namespace mci::gst
