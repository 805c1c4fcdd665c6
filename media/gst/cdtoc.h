#pragma once

#include <QString>

#include <vector>

namespace mci::gst {

// The table of contents of an audio CD (a drive, or a cue sheet image that
// libcdio reads as one). Times are milliseconds from the start of the disc:
// sector (LSN) 0 is time 0, 75 sectors to the second. Every time is derived
// from a sector number the same way, so a track's start plus its length is
// exactly the next track's start.
struct CdToc
{
    struct Track
    {
        int number = 0;
        qint32 startSector = 0;
        bool audio = false;
    };

    std::vector<Track> tracks;
    qint32 leadOutSector = 0;

    bool hasAudioTrack(int number) const;
    int firstAudioTrack() const;  // 0 when the disc has none
    qint32 trackStartMs(int number) const;  // 0 for a track the disc does not have
    qint32 trackLengthMs(int number) const;  // 0 for a track the disc does not have
    qint32 lengthMs() const;  // the whole disc

    static qint32 sectorsToMs(qint32 sectors) { return qint32(qint64(sectors) * 1000 / 75); }

private:
    const Track *find(int number) const;
    qint32 endSector(int number) const;
};

// A table as a drive gives it, tracks in number order, checked: each track
// starts after the one before and the lead-out after the last, so that no
// length comes out negative. Fails with a short reason otherwise.
bool makeCdToc(std::vector<CdToc::Track> tracks, qint32 leadOutSector, CdToc *toc, QString *why);

// Reads the table of contents through libcdio and closes the drive again.
// Fails with a short reason when there is no drive, no disc or no readable
// image (a cue sheet whose data file is missing, for one).
bool readCdToc(const QString &device, CdToc *toc, QString *why);

}  // namespace mci::gst
