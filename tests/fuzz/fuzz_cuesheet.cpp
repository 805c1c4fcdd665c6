// libFuzzer target: the table of contents of a disc image, read through
// libcdio from a cue sheet of any content beside a small data file.

#include "media/gst/cdtoc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// The data file the cue sheets name: a few seconds of silence.
QString imageFolder()
{
    static QTemporaryDir folder;
    static const bool ready = [] {
        QFile data(QDir(folder.path()).filePath(QStringLiteral("disc.bin")));
        return data.open(QIODevice::WriteOnly)
            && data.write(QByteArray(2352 * 75 * 4, '\0')) == 2352 * 75 * 4;
    }();
    if (!ready)
        abort();
    return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString cue = QDir(imageFolder()).filePath(QStringLiteral("disc.cue"));
    QFile file(cue);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        abort();
    file.close();

    mci::gst::CdToc toc;
    QString why;
    if (!mci::gst::readCdToc(cue, &toc, &why))
        return why.isEmpty() ? (abort(), 0) : 0;
    // A table that was accepted describes a disc: tracks in order, none of
    // negative length, all within the disc.
    for (const auto &track : toc.tracks) {
        if (toc.trackLengthMs(track.number) < 0
            || toc.trackStartMs(track.number) + toc.trackLengthMs(track.number) > toc.lengthMs())
            abort();
    }
    return 0;
}
