/*
 * Checks the twelve-byte RIFF header with one reader, then walks the chunks with a second one
 * bounded by the RIFF size, copying out each chunk's data.
 */
#include "media/gst/riff.h"

#include "media/gst/bytereader.h"

#include <algorithm>

namespace mci::gst {

std::optional<std::vector<RiffChunk>> riffChunks(const QByteArray &bytes, const char (&form)[5],
                                                 QString *why)
{
    const auto *begin = reinterpret_cast<const uchar *>(bytes.constData());
    ByteReader in(begin, begin + bytes.size());
    quint32 riffSize = 0;
    if (!bytes.startsWith("RIFF") || !in.skip(4) || !in.littleEndian(4, &riffSize)
        || bytes.mid(8, 4) != form) {
        if (why)
            *why = QStringLiteral("not a RIFF %1 file").arg(QLatin1String(form));
        return std::nullopt;
    }
    // The RIFF size counts these four form bytes, hence the 4 taken off it for the body.
    in.skip(4);
    // The sizes are trusted only as far as the bytes that are there.
    ByteReader body(in.here(), in.here() + std::min<qint64>(qint64(riffSize) - 4, in.remaining()));
    std::vector<RiffChunk> chunks;
    while (body.remaining() >= 8) {
        RiffChunk chunk;
        chunk.type = QByteArray(reinterpret_cast<const char *>(body.here()), 4);
        body.skip(4);
        body.littleEndian(4, &chunk.length);
        // Counted from the file's start: 20 for the first chunk, after 12 header bytes and its own
        // 8.
        chunk.offset = body.here() - begin;
        const qint64 held = std::min<qint64>(chunk.length, body.remaining());
        chunk.data = QByteArray(reinterpret_cast<const char *>(body.here()), qsizetype(held));
        chunks.push_back(chunk);
        body.skip(held);
        // The length leaves out the pad byte: 5 data bytes are followed by one more to skip, if
        // present.
        body.skip(std::min<qint64>(chunk.length % 2,
                                   body.remaining()));  // chunks are padded to even lengths
    }
    return chunks;
}

}  // namespace mci::gst
