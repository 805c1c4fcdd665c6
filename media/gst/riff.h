#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace mci::gst {

// One chunk of a RIFF file, as far as the bytes given hold it.
struct RiffChunk
{
    QByteArray type;  // four characters
    qint64 offset = 0;  // of the chunk's data, from the start of the file
    quint32 length = 0;  // as the chunk's header says
    QByteArray data;  // what of it the bytes given hold: `length` bytes or fewer
    bool whole() const { return data.size() == qsizetype(length); }
};

// The chunks of a RIFF file of the form `form` ("RMID", "WAVE"), in order,
// read from the file's first bytes `bytes`. The walk stops at the end of
// the bytes or of the RIFF size, whichever comes first; the last chunk may
// be cut short there. nullopt, with the reason in *why, when the bytes do
// not start a RIFF file of that form.
std::optional<std::vector<RiffChunk>> riffChunks(const QByteArray &bytes, const char (&form)[5],
                                                 QString *why);

}  // namespace mci::gst
