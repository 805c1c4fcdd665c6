// Files, lists and folders dropped on the window.
#include "ui/main/frmzorvi.h"

#include "player/playlistfile.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// How long a drag waits to learn whether a name is a folder: a folder on a
// share that does not answer is refused rather than hold the window.
constexpr std::chrono::milliseconds kFolderPatience(200);

// The local paths of the dragged URLs, their bytes as the source wrote
// them; nothing when any of them is not a local file.
QStringList localPaths(const QMimeData &data)
{
    QStringList paths;
    for (QByteArrayView line : data.data(QStringLiteral("text/uri-list")).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const std::optional<QString> path = playlistfile::pathOfFileUrl(line);
        if (!path)
            return {};
        paths.append(*path);
    }
    return paths;
}

bool canTake(const QMimeData *data)
{
    return data && playlistfile::canTake(localPaths(*data), kFolderPatience);
}

}  // namespace

void FRMZORVI::dragEnterEvent(QDragEnterEvent *event)
{
    if (canTake(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FRMZORVI::dropEvent(QDropEvent *event)
{
    if (!canTake(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    takeDropped(localPaths(*event->mimeData()));
}

// Read off this thread, as folders and lists may lie on a share that does
// not answer.
void FRMZORVI::takeDropped(const QStringList &paths)
{
    playlistfile::readGivenLater(paths).then(
        this, [this, wanted = askForPlaylist()](const playlistfile::Entries &got) {
            if (wanted())
                state.takeNewPlaylist(got.paths, got.names);
        });
}
