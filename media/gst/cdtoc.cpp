/*
 * Builds a CdToc from what libcdio reports and answers questions about its tracks. readCdToc()
 * collects each track's start sector and the lead-out, then hands them to makeCdToc(), which fills
 * the caller's table only if the sectors strictly rise. The lookups rely on that order, since a
 * track ends where the one numbered next starts. On failure `*why` holds the reason and `*toc` is
 * left as it was.
 */
#include "media/gst/cdtoc.h"

#include "base/pathcodec.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <limits>
#include <memory>
#include <mutex>

namespace mci::gst {

namespace {

struct CdioDestroy
{
    void operator()(CdIo_t *cdio) const { cdio_destroy(cdio); }
};
using CdioPtr = std::unique_ptr<CdIo_t, CdioDestroy>;

// libcdio prints warnings for every path it cannot open; the device reports
// the failure itself. (GStreamer's cdio plugin installs its own handler when
// it loads, which routes the messages to the GStreamer debug log instead.)
void quietCdioLog(cdio_log_level_t, const char *) {}

void silenceCdioLog()
{
    // The handler is global to the process: set once, it does not overwrite one installed later.
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(quietCdioLog); });
}

}  // namespace

const CdToc::Track *CdToc::find(int number) const
{
    for (const Track &track : tracks) {
        if (track.number == number)
            return &track;
    }
    return nullptr;
}

qint32 CdToc::endSector(int number) const
{
    // A number the disc lacks can also end up at the lead-out, so trackLengthMs() looks the track
    // up first.
    const Track *next = find(number + 1);
    return next ? next->startSector : leadOutSector;
}

bool CdToc::hasAudioTrack(int number) const
{
    const Track *track = find(number);
    return track && track->audio;
}

int CdToc::firstAudioTrack() const
{
    for (const Track &track : tracks) {
        if (track.audio)
            return track.number;
    }
    return 0;
}

qint32 CdToc::trackStartMs(int number) const
{
    const Track *track = find(number);
    return track ? sectorsToMs(track->startSector) : 0;
}

qint32 CdToc::trackLengthMs(int number) const
{
    const Track *track = find(number);
    // Each end is rounded before subtracting. Sectors 100 to 201 give 2680 - 1333 = 1347 ms;
    // converting the 101 sectors directly would give 1346, and start plus length would miss the
    // next start.
    return track ? sectorsToMs(endSector(number)) - sectorsToMs(track->startSector) : 0;
}

qint32 CdToc::lengthMs() const
{
    return sectorsToMs(leadOutSector);
}

bool readCdToc(const QString &device, CdToc *toc, QString *why)
{
    silenceCdioLog();
    CdioPtr cdio(cdio_open(pathcodec::encode(device).constData(), DRIVER_UNKNOWN));
    if (!cdio) {
        *why = QStringLiteral("no drive or readable disc image");
        return false;
    }
    const track_t first = cdio_get_first_track_num(cdio.get());
    const track_t count = cdio_get_num_tracks(cdio.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
        *why = QStringLiteral("no disc in the drive");
        return false;
    }
    std::vector<CdToc::Track> tracks;
    // The first track need not be number 1; the disc's own numbers are kept.
    for (int number = first; number < first + count; ++number) {
        const auto track = track_t(number);
        const lsn_t start = cdio_get_track_lsn(cdio.get(), track);
        if (start == CDIO_INVALID_LSN) {
            *why = QStringLiteral("unreadable table of contents");
            return false;
        }
        // Data tracks are kept too, as their start marks the end of the audio track before.
        tracks.push_back({number, qint32(start),
                          cdio_get_track_format(cdio.get(), track) == TRACK_FORMAT_AUDIO});
    }
    const lsn_t leadOut = cdio_get_track_lsn(cdio.get(), CDIO_CDROM_LEADOUT_TRACK);
    if (leadOut == CDIO_INVALID_LSN) {
        *why = QStringLiteral("unreadable table of contents");
        return false;
    }
    return makeCdToc(std::move(tracks), qint32(leadOut), toc, why);
}

bool makeCdToc(std::vector<CdToc::Track> tracks, qint32 leadOutSector, CdToc *toc, QString *why)
{
    // The lowest value lets the first track start at sector 0 or below.
    qint32 previousStart = std::numeric_limits<qint32>::min();
    for (const CdToc::Track &track : tracks) {
        if (track.startSector <= previousStart) {
            *why = QStringLiteral(
                       "unreadable table of contents: track %1 does not start after the one before")
                       .arg(track.number);
            return false;
        }
        previousStart = track.startSector;
    }
    // previousStart is now the last track's start; a lead-out equal to it is refused too, as that
    // track would have no length.
    if (tracks.empty() || leadOutSector <= previousStart) {
        *why = QStringLiteral("unreadable table of contents: no track before the lead-out");
        return false;
    }
    toc->tracks = std::move(tracks);
    toc->leadOutSector = leadOutSector;
    return true;
}

}  // namespace mci::gst
