/*
 * Keeps the playlist in the main window's list widgets and drives the media control from it. The
 * current entry is not cached: MSTART derives its index from LBLNUM's caption on each call, looks
 * up the path, picks a device by the ending, opens it and shows the length. The keypad routines
 * work from the entry count and the page in TENS. MLOADLIST swaps the lists for a stored memory
 * but opens nothing and leaves the caption and TENS alone, so callers bring those into line
 * themselves.
 */
#include "engine/module1.h"

#include "engine/keypad.h"
#include "engine/numbers.h"
#include "engine/pathcodec.h"
#include "media/mmcontrol.h"
#include "settings/layout.h"
#include "settings/memories.h"
#include "settings/settingsstore.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QListWidget>

namespace {

// An index outside the list has no item and yields empty text, so callers may pass one unchecked.
QString itemText(const QListWidget *list, int index)
{
    const QListWidgetItem *item = list->item(index);
    return item ? item->text() : QString();
}

// The extension includes its dot and must be four characters long, since it is compared with
// exactly the last four of the path.
struct DeviceChoice
{
    const char16_t *extension;
    const char16_t *deviceType;
};

// Checked in this order against the last four characters of the full path.
constexpr DeviceChoice kFileDevices[] = {
    {u".MID", u"SEQUENCER"},
    {u".WAV", u"WAVEAUDIO"},
    {u".AVI", u"AVIVideo"},
};

}  // namespace

// Both arguments are kept by reference and must outlive this object.
Module1::Module1(const MainControls &frm, SettingsStore &store) : m_frm(frm), m_store(store) {}

int Module1::count() const
{
    return m_frm.LSTFILE->count();
}

QString Module1::path(int index) const
{
    return itemText(m_frm.LSTPATH, index);
}

QString Module1::name(int index) const
{
    return itemText(m_frm.LSTFILE, index);
}

bool Module1::playlistIsEmpty() const
{
    // Judged by the first path alone, not by the number of entries: a list whose first path is
    // empty counts as empty.
    return path(0).isEmpty();
}

QString Module1::currentNumber() const
{
    return m_frm.LBLNUM->text();
}

void Module1::setCurrentNumber(const QString &text)
{
    m_frm.LBLNUM->setText(text);
}

QString Module1::shownName(int index) const
{
    return m_frm.MNUFULL->isChecked() ? pathcodec::displayPath(path(index)) : name(index);
}

void Module1::clearPlaylist()
{
    // By the length of LSTPATH and then whatever LSTFILE still holds, so that
    // both lists end empty even when they differed in length.
    for (int i = m_frm.LSTPATH->count() - 1; i >= 0; --i) {
        // takeItem hands the item over, so it must be deleted here. Past the end of a shorter
        // LSTFILE it returns null, which delete ignores.
        delete m_frm.LSTPATH->takeItem(i);
        delete m_frm.LSTFILE->takeItem(i);
    }
    m_frm.LSTFILE->clear();
}

void Module1::appendEntry(const QString &fullPath, const QString &displayName)
{
    m_frm.LSTPATH->addItem(fullPath);
    m_frm.LSTFILE->addItem(displayName);
}

void Module1::appendEntries(const QStringList &paths, const QStringList &names)
{
    // The lengths are not compared; entry i of both lists must belong together for the index
    // alignment to hold.
    m_frm.LSTPATH->addItems(paths);
    m_frm.LSTFILE->addItems(names);
}

void Module1::MCHANGE()
{
    m_frm.MCIZORVI->setCommand(QStringLiteral("STOP"));
    m_frm.MCIZORVI->setCommand(QStringLiteral("CLOSE"));
}

void Module1::MSTART()
{
    MMControl &mci = *m_frm.MCIZORVI;
    // Closes what an earlier call left open before the device type and file name change.
    mci.setCommand(QStringLiteral("CLOSE"));
    const int n = numbers::selectedIndex(currentNumber());
    m_frm.LBLFILE->setText(shownName(n));
    m_frm.LBLMFILE->setText(QStringLiteral("ファイル名"));

    const QString fullPath = path(n);
    // "C:\song.mid" gives ".mid" and selects SEQUENCER. An ending that matches nothing, or an
    // empty path, opens no device: the name is already shown, and LBLPLTIME keeps its previous
    // text.
    const QStringView ending = QStringView(fullPath).right(4);
    for (const DeviceChoice &choice : kFileDevices) {
        if (ending.compare(QStringView(choice.extension), Qt::CaseInsensitive) == 0) {
            mci.setDeviceType(QString::fromUtf16(choice.deviceType));
            mci.setFileName(fullPath);
            mci.setCommand(QStringLiteral("OPEN"));
            MPOSITION();
            return;
        }
    }
    if (ending.compare(u".CDA", Qt::CaseInsensitive) == 0) {
        // A track file at the root of the drive: "D:\Track05.CDA".
        const QString trackDigits = fullPath.mid(8, 2);
        // In the example, characters 8 and 9 are "05": shown as they stand, and passed on as track
        // 5. The labels set above for files are replaced here.
        mci.setDeviceType(QStringLiteral("CDAudio"));
        m_frm.LBLMFILE->setText(QStringLiteral("トラック"));
        m_frm.LBLFILE->setText(trackDigits);
        mci.setCommand(QStringLiteral("OPEN"));
        // Characters that are no number name no track: track 0, which no disc has.
        mci.setTrack(trackDigits.toInt());
        // Comes after setTrack because it shows the length of the track just chosen.
        MTRACKLEN();
    }
}

void Module1::MPOSITION()
{
    m_frm.MCIZORVI->setTimeFormat(0);
    m_frm.LBLPLTIME->setText(numbers::lengthText(m_frm.MCIZORVI->length()));
}

void Module1::MTRACKLEN()
{
    m_frm.MCIZORVI->setTimeFormat(0);
    m_frm.LBLPLTIME->setText(numbers::lengthText(m_frm.MCIZORVI->trackLength()));
}

void Module1::MMIDIINI()
{
    m_frm.MCIZORVI->setNotify(true);
    m_frm.MCIZORVI->setWait(true);
    m_frm.MCIZORVI->setShareable(false);
}

void Module1::MAUTOSTART()
{
    // The entry has to be opened before its length can be shown and PLAY sent.
    MSTART();
    MPOSITION();
    MNUMCMD();
    m_frm.MCIZORVI->setCommand(QStringLiteral("PLAY"));
}

void Module1::MNUMCMD()
{
    // The entries from the current page onwards: with 37 entries and TENS at 2, 37 - 20 = 17; at
    // 3, 7 remain.
    const keypad::States states = keypad::commandStates(count() - TENS * 10);
    for (int k = 0; k < 10; ++k)
        m_frm.CMDNUM[k]->setEnabled(states.numbers[k]);
    m_frm.CMDUP10->setEnabled(states.pageUp);
    m_frm.CMDD10->setEnabled(states.pageDown);
}

void Module1::MNUMPAGE()
{
    // The same remainder as in MNUMCMD, but CMDUP10 and CMDD10 are left as they are.
    const keypad::NumberStates numbers = keypad::pageNumberStates(count() - TENS * 10);
    for (int k = 0; k < 10; ++k)
        m_frm.CMDNUM[k]->setEnabled(numbers[k]);
}

void Module1::MLOADLIST(qint16 n)
{
    // Lives to the end of the function, so that all the reads below fall within one batch.
    SettingsStore::Batch batch(m_store);
    clearPlaylist();
    appendEntries(memories::readSection(m_store, layout::pathSection(n)),
                  memories::readSection(m_store, layout::fileSection(n)));
    m_frm.LBLGROUP->setText(m_store.read(layout::kRegMusic, layout::dataSection(n), layout::kName));
}
