// The main window's controls: their places, sizes, captions, colours and
// fonts, and the wiring of their events to the handlers.
#include "ui/main/frmzorvi.h"

#include "base/numbers.h"
#include "media/mcicontrol.h"
#include "resources/pictures/pictures.h"
#include "ui/classic/colours.h"
#include "ui/classic/fonts.h"
#include "ui/classic/twips.h"
#include "ui/main/menutable.h"
#include "ui/mmcontrol/mmcontrol.h"
#include "ui/pathlist.h"

#include <QAction>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

using namespace colours;
using namespace label;

namespace {

// Shows `items` in `list`: a list that grew keeps what it showed and takes
// the new entries, any other is filled afresh.
void showItems(QListWidget *list, const QStringList &items)
{
    // Compares the rows already shown with the start of `items`. Showing A, B and given A, B, C,
    // it appends C alone; given A, C, it finds B changed, clears and refills. An unchanged
    // playlist adds nothing, so the rows in place, with their selection, are left alone.
    const int shown = list->count();
    bool grew = shown <= items.size();
    // The size test above ends the loop before it starts when `items` is the shorter one, so
    // items[i] never reads past its end.
    for (int i = 0; grew && i < shown; ++i)
        grew = list->item(i)->text() == items[i];
    if (!grew)
        list->clear();
    // The count is read again on purpose: after clear() it is 0 and mid(0) gives the whole list,
    // otherwise it skips the rows already there.
    list->addItems(items.mid(list->count()));
}

// Takes its measures in twips and turns them into pixels for the geometry. The width is also
// handed over in twips, as whole pixels cannot hold it exactly; barWidthTwips() reads it back from
// SPNBAR.
SSPanel *addPanel(QWidget *parent, const char *name, int left, int top, int width, int height,
                  const QColor &background)
{
    auto *panel = new SSPanel(background, parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(twips::rect(left, top, width, height));
    panel->setWidthTwips(width);
    return panel;
}

}  // namespace

// Takes over the device and passes it on to MciControl. `store` and `prompts` are kept as
// references, so both must outlive the window. Members are made in the order the header declares
// them: m_mci and state come before module1, which is handed both, and are destroyed after it.
FRMZORVI::FRMZORVI(std::unique_ptr<mci::MciDevice> device, SettingsStore &store, Prompts &prompts,
                   QWidget *parent)
    : QMainWindow(parent), m_mci(std::make_unique<MciControl>(std::move(device))),
      module1(state, *m_mci, store), m_store(store), m_prompts(prompts)
{
    setObjectName(QStringLiteral("FRMZORVI"));
    setWindowTitle(QStringLiteral("ZORVIPlayer"));
    // CustomizeWindowHint switches off the default title bar buttons, so the hints listed here are
    // the full set: there is no maximise button, which suits a window of fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(fonts::kGothic, 9));
    setWindowIcon(pictures::programIcon());
    m_outerSize = new OuterSize(this);
    setAcceptDrops(true);

    // The order of the steps below matters. The panels are the parents of what the build functions
    // add, the developer buttons need cmdcast for the tab order, and connectHandlers() and
    // showState() use controls and timers that are uninitialised pointers until built.
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    SPNFILE = addPanel(client, "SPNFILE", 0, 0, 3132, 696, kLightGrey);
    SPNMAIN = addPanel(client, "SPNMAIN", 0, 720, 3132, 1572, kLightGrey);
    SPNCONTROL = addPanel(client, "SPNCONTROL", 0, 2325, 3135, 495, kLightGrey);
    SPNLIST = addPanel(client, "SPNLIST", 3240, 0, 2052, 2172, kLightGrey);
    SPNSWI = addPanel(client, "SPNSWI", 3240, 2200, 2052, 636, kLightGrey);
    buildFilePanel();
    buildDisplayPanel();
    buildTransportPanel();
    buildPlaylistPanel();
    buildKeypadPanel();
    buildDeveloperButtons();
    buildTimers();
    buildMenus();
    connectHandlers();
    showState();
    // The panels reach 3240 + 2052 = 5292 twips across and 2200 + 636 = 2836 down; the rest of the
    // outer size is room for the frame, title bar and menu bar.
    setOuterSize(5412, 3500);
}

// Defined here rather than in the header because destroying the unique_ptr needs the complete
// MciControl, which the header merely declares.
FRMZORVI::~FRMZORVI() = default;

void FRMZORVI::buildFilePanel()
{
    // The order of the entries is the stacking order, front first, and it shows, because
    // neighbours overlap: LBLPLTIME ends at 960 + 852 = 1812 while Label2 starts at 1800, so
    // Label2's border covers those 12 twips.
    addLabelsFrontToBack(
        SPNFILE,
        {
            {&Label2,
             {"Label2", 1800, 360, 492, 252, "時計", Border | Opaque, kLightGrey, {}, 0, ""}},
            {&LBLTIME,
             {"LBLTIME", 2280, 360, 732, 252, "", Border | Opaque | Centred, kBlack, kYellow, 0,
              "時計"}},
            {&LBLPLTIME,
             {"LBLPLTIME", 960, 360, 852, 252, "", Border | Opaque, kBlack, kYellow, 0,
              "再生時間"}},
            {&LBLFILE,
             {"LBLFILE", 960, 72, 2052, 252, "", Border | Opaque, kBlack, kYellow, 0,
              "ファイル名"}},
            {&LBLMTIM, {"LBLMTIM", 70, 360, 852, 252, "再生時間", Border, {}, {}, 0, ""}},
            {&LBLMFILE, {"LBLMFILE", 70, 70, 852, 252, "ファイル名", Border, {}, {}, 0, ""}},
        });
}

void FRMZORVI::buildDisplayPanel()
{
    // Back to front: the black screen first, the bar last.
    SPEBACK = new QFrame(SPNMAIN);
    SPEBACK->setObjectName(QStringLiteral("SPEBACK"));
    SPEBACK->setGeometry(twips::rect(120, 120, 2892, 1332));
    SPEBACK->setStyleSheet(QStringLiteral("background: black; border: 1px solid black;"));

    // Made after SPEBACK, so the labels lie above the black screen. LBLMGP stands before LBLMODE
    // and LBLPOS before LBLNUM because the first of each pair overlaps the end of the second and
    // has to stay in front.
    addLabelsFrontToBack(
        SPNMAIN,
        {
            {&LBLBAR, {"LBLBAR", 1560, 720, 1400, 252, "", Border | Opaque, kGrey, kGrey, 0, ""}},
            {&LBLMGP, {"LBLMGP", 1080, 720, 372, 252, "残り", 0, {}, kYellow, 0, ""}},
            {&LBLMODE, {"LBLMODE", 240, 720, 852, 252, "WAIT", 0, {}, kGreen, 13.5, "モード"}},
            {&LBLPOS,
             {"LBLPOS", 1560, 240, 1335, 495, "0 : 0", RightAligned, {}, kGreen, 22.5, "経過時間"}},
            {&LBLNUM,
             {"LBLNUM", 1080, 240, 492, 372, "0", 0, {}, kYellow, 19.5, "ファイルナンバー"}},
            {&LBLMNUM,
             {"LBLMNUM", 240, 240, 852, 492, "ファイルナンバー", 0, {}, kYellow, 10.5, ""}},
        });
    // At 10.5 points a full-width character takes about 210 twips, so the eight of this caption
    // need some 1680, twice the label's 852. Wrapped, they fit as two lines of four.
    LBLMNUM->setWordWrap(true);

    LINANIME = new DottedLine(kLightGrey, SPNMAIN);
    LINANIME->setObjectName(QStringLiteral("LINANIME"));
    LINANIME->setGeometry(twips::rect(120, 1060, 3000 - 120, 15));

    static const char *const letters[] = {"Z", "O", "R", "V", "I"};
    // Letter 4 lies in front, letter 0 at the back.
    for (int i = 0; i < 5; ++i) {
        // The letters start 600 twips apart, at 240, 840, 1440, 2040 and 2640. The name in the
        // design is shared by all five; the numbered object name set below replaces it.
        const LabelDesign design {"LBLANIMU", 240 + 600 * i, 1080,   i == 0 ? 372 : 252,
                                  372,        letters[i],    Fitted, {},
                                  kYellow,    19.5,          ""};
        LBLANIMU[i] = addLabel(SPNMAIN, design);
        LBLANIMU[i]->setObjectName(QStringLiteral("LBLANIMU%1").arg(i));
        // Showing "Z" alone matches the initial ANIME of 1 and FLASH1 of 0: the first step of the
        // walk in TIMANI_Timer() hides letter 0 and shows letter 1.
        LBLANIMU[i]->setVisible(i == 0);
    }

    // The progress bar: setBar() changes this panel's width. Its black child LBLPRESSBAR is 135
    // twips wide and clipped to the panel, so at the initial 132 no yellow shows; yellow appears
    // to the right of it as the bar widens.
    SPNBAR = addPanel(SPNMAIN, "SPNBAR", 1440, 720, 132, 264, kYellow);
    LBLPRESSBAR = addLabel(SPNBAR, {"LBLPRESSBAR", 0, 0, 135, 375, "", Opaque, kBlack, {}, 0, ""});
}

void FRMZORVI::buildTransportPanel()
{
    // Works on the same MciControl as module1, so the transport buttons and the routines act on
    // one device.
    MCIZORVI = new MMControl(*m_mci, SPNCONTROL);
    MCIZORVI->setObjectName(QStringLiteral("MCIZORVI"));
    MCIZORVI->setGeometry(twips::rect(565, 75, 2475, 315));
    MCIZORVI->setToolTip(QStringLiteral("オーディオのコントロール"));

    struct PictureDesign
    {
        PictureBox *FRMZORVI::*member;
        const char *name;
        int left;
        pictures::State state;
    };
    // Back to front: the replay picture lies behind the other two.
    static const PictureDesign designs[] = {
        {&FRMZORVI::IMGPLRE, "IMGPLRE", 70, pictures::State::PlRe},
        {&FRMZORVI::IMGPLING, "IMGPLING", 70, pictures::State::PlIng},
        {&FRMZORVI::IMGPLNO, "IMGPLNO", 75, pictures::State::PlNo},
    };
    // A widget made later lies above its earlier siblings, so IMGPLNO is in front at first.
    // Afterwards bringToFront() raises the picture that fits the mode.
    for (const PictureDesign &design : designs) {
        auto *picture = new PictureBox(SPNCONTROL);
        picture->setObjectName(QString::fromLatin1(design.name));
        picture->setGeometry(twips::rect(design.left, 75, 495, 315));
        picture->setPixmap(pictures::statePixmap(design.state, devicePixelRatio()));
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        this->*design.member = picture;
    }
}

void FRMZORVI::buildPlaylistPanel()
{
    addLabelsFrontToBack(
        SPNLIST,
        {
            {&LBLGROUP, {"LBLGROUP", 120, 540, 1812, 252, "", Centred, {}, {}, 0, "グループ名"}},
            {&LBLMGRU, {"LBLMGRU", 120, 360, 972, 252, "グループ名", 0, {}, {}, 0, ""}},
            {&LBLMLIST, {"LBLMLIST", 120, 120, 1812, 252, "再生ファイルリスト", 0, {}, {}, 12, ""}},
        });

    // Both lists share one rectangle; the one in front is the one seen.
    for (QListWidget **list : {&LSTPATH, &LSTFILE}) {
        *list = new QListWidget(SPNLIST);
        (*list)->setGeometry(twips::rect(72, 790, 1884, 1320));
        QPalette palette = (*list)->palette();
        palette.setColor(QPalette::Base, kGrey);
        palette.setColor(QPalette::Text, kYellow);
        (*list)->setPalette(palette);
    }
    // LSTFILE was made second and so covers LSTPATH at first: the display names are what is seen
    // until the lists are restacked.
    LSTPATH->setObjectName(QStringLiteral("LSTPATH"));
    showPathsReadably(LSTPATH);
    LSTPATH->setToolTip(QStringLiteral("ファイルのリスト"));
    LSTPATH->setAccessibleName(QStringLiteral("フルパスリスト"));
    LSTFILE->setObjectName(QStringLiteral("LSTFILE"));
    LSTFILE->setAccessibleName(QStringLiteral("ファイル名リスト"));
}

void FRMZORVI::buildKeypadPanel()
{
    // Number buttons 0 to 4 on the top row, 5 to 9 below, from the left.
    for (int k = 0; k < 10; ++k) {
        auto *button = new SSCommand(QString::number(k), SPNSWI);
        button->setObjectName(QStringLiteral("CMDNUM%1").arg(k));
        // Button 7, for example, is in column 7 % 5 = 2 of the lower row: left 120 + 240 * 2 =
        // 600, top 312. The step of 240 is less than the width of 252, so neighbours share their
        // edges.
        button->setGeometry(twips::rect(120 + 240 * (k % 5), k < 5 ? 72 : 312, 252, 252));
        CMDNUM[k] = button;
    }
    CMDUP10 = new SSCommand(QStringLiteral("+10"), SPNSWI);
    CMDUP10->setObjectName(QStringLiteral("CMDUP10"));
    CMDUP10->setGeometry(twips::rect(1320, 72, 372, 252));
    CMDD10 = new SSCommand(QStringLiteral("-10"), SPNSWI);
    CMDD10->setObjectName(QStringLiteral("CMDD10"));
    CMDD10->setGeometry(twips::rect(1320, 312, 372, 252));

    // Light grey like the panel; its two characters stand one above the other.
    cmdcast = new ClassicButton(QStringLiteral("指定"), SPNSWI);
    cmdcast->setObjectName(QStringLiteral("cmdcast"));
    cmdcast->setGeometry(twips::rect(1700, 72, 252, 504));
}

void FRMZORVI::buildDeveloperButtons()
{
    struct DeveloperButton
    {
        const char *caption;
        int left, width;
    };
    // The order must match `routines` in connectHandlers(), which pairs caption and routine by
    // index alone.
    static const DeveloperButton designs[] = {
        {"MCHANGE", 0, 975},     {"MSTART", 1080, 855},   {"MPOSITION", 2040, 1095},
        {"MNUMCMD", 3240, 1095}, {"MMIDIINI", 4440, 855},
    };
    for (int i = 0; i < 5; ++i) {
        auto *button = new QPushButton(QString::fromLatin1(designs[i].caption), centralWidget());
        button->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        button->setGeometry(twips::rect(designs[i].left, 3120, designs[i].width, 375));
        CommandButtons[i] = button;
    }
    // They take the focus after the jump button, although they lie below the
    // visible client area in every window size.
    QWidget::setTabOrder(cmdcast, CommandButtons[0]);
    // Each call places the second button right after the first, so the chain has to be built from
    // its start.
    for (int i = 0; i + 1 < 5; ++i)
        QWidget::setTabOrder(CommandButtons[i], CommandButtons[i + 1]);
}

void FRMZORVI::buildTimers()
{
    // The window owns the timers as their parent. TIMANI is made stopped, and showMode() starts
    // and stops it with the mode. The running ones can tick only from the event loop, by which
    // time connectHandlers() has wired them.
    const auto makeTimer = [this](const char *name, bool running) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(500);
        if (running)
            timer->start();
        return timer;
    };
    TIMINIT = makeTimer("TIMINIT", true);
    TIMMODE = makeTimer("TIMMODE", true);
    TIMANI = makeTimer("TIMANI", false);
}

void FRMZORVI::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("menubar"));
    // value() returns a null pointer for a name the table does not hold, so the names below must
    // match the menu table's exactly.
    m_actions = menutable::build(*this);
    // The entries the window reads or changes, by their design names.
    static const std::pair<QAction * FRMZORVI::*, const char *> entries[] = {
        {&FRMZORVI::MNUFILELI, "MNUFILELI"}, {&FRMZORVI::MNUFULL, "MNUFULL"},
        {&FRMZORVI::MNUSMALL, "MNUSMALL"},   {&FRMZORVI::MNUNOMAL, "MNUNOMAL"},
        {&FRMZORVI::MNUBIG, "MNUBIG"},       {&FRMZORVI::MNUNOM, "MNUNOM"},
        {&FRMZORVI::MNUCD, "MNUCD"},         {&FRMZORVI::MNUZORVI, "MNUZORVI"},
        {&FRMZORVI::MNUPLAY, "MNUPLAY"},     {&FRMZORVI::MNUANINO, "MNUANINO"},
        {&FRMZORVI::MNUSTNO, "MNUSTNO"},     {&FRMZORVI::MNUPLAYING, "MNUPLAYING"},
        {&FRMZORVI::MNUSTOP, "MNUSTOP"},
    };
    for (const auto &[entry, name] : entries)
        this->*entry = m_actions.value(QString::fromLatin1(name));
    // The design names count from 1, the arrays from 0: LIKEIT[0] is "LIKEIT1".
    for (int i = 0; i < 3; ++i) {
        LIKEIT[i] = m_actions.value(QStringLiteral("LIKEIT%1").arg(i + 1));
        MNUUP[i] = m_actions.value(QStringLiteral("MNUUP%1").arg(i + 1));
        MNUSAVE[i] = m_actions.value(QStringLiteral("MNUSAVE%1").arg(i + 1));
    }
}

void FRMZORVI::connectHandlers()
{
    // A tick that comes while the device waits runs once it has returned:
    // the routines it starts never run inside the one that waits.
    connect(TIMINIT, &QTimer::timeout, this,
            [this] { m_mci->whenIdle([this] { TIMINIT_Timer(); }, TIMINIT); });
    connect(TIMMODE, &QTimer::timeout, this,
            [this] { m_mci->whenIdle([this] { TIMMODE_Timer(); }, TIMMODE); });
    // Connected directly, without whenIdle(): the handler draws on the stored state and the
    // letters and starts no device routine.
    connect(TIMANI, &QTimer::timeout, this, &FRMZORVI::TIMANI_Timer);

    connect(m_mci.get(), &MciControl::Done, this, &FRMZORVI::MCIZORVI_Done);
    // These three signals pass Cancel by reference. Sender and window share a thread, so the
    // handler runs inside the emit and the reference is still valid.
    connect(MCIZORVI, &MMControl::PrevClick, this, &FRMZORVI::MCIZORVI_PrevClick);
    connect(MCIZORVI, &MMControl::NextClick, this, &FRMZORVI::MCIZORVI_NextClick);
    connect(MCIZORVI, &MMControl::StopClick, this, &FRMZORVI::MCIZORVI_StopClick);
    connect(IMGPLRE, &PictureBox::clicked, this, &FRMZORVI::IMGPLRE_Click);
    connect(cmdcast, &QPushButton::clicked, this, &FRMZORVI::CMDCAST_Click);

    for (int k = 0; k < 10; ++k)
        connect(CMDNUM[k], &QAbstractButton::clicked, this, [this, k] { CMDNUM_Click(k); });
    connect(CMDUP10, &QAbstractButton::clicked, this, &FRMZORVI::CMDUP10_Click);
    connect(CMDD10, &QAbstractButton::clicked, this, &FRMZORVI::CMDD10_Click);
    // The clicked item is dropped: the handler asks the list for its current row, which the double
    // click has set.
    connect(LSTFILE, &QListWidget::itemDoubleClicked, this, &FRMZORVI::LSTFILE_DblClick);
    connect(LSTPATH, &QListWidget::itemDoubleClicked, this, &FRMZORVI::LSTPATH_DblClick);

    // Each developer button runs one routine and nothing else.
    const std::array<void (Module1::*)(), 5> routines
        = {&Module1::MCHANGE, &Module1::MSTART, &Module1::MPOSITION, &Module1::MNUMCMD,
           &Module1::MMIDIINI};
    // The routine is copied into the lambda because the array is local and gone by the time a
    // button is clicked.
    for (int i = 0; i < 5; ++i)
        connect(CommandButtons[i], &QPushButton::clicked, this,
                [this, routine = routines[i]] { (module1.*routine)(); });

    // The menu entries are wired by the menu table.
}

// The controls follow the player's state.
void FRMZORVI::showState()
{
    // Both lists are filled on the same signal, which keeps row n of either one the same entry.
    // pickFromList() relies on this when it takes the row as the entry's number.
    const auto showPlaylist = [this] {
        showItems(LSTPATH, state.paths());
        showItems(LSTFILE, state.names());
    };
    const auto showKeypad = [this] {
        const keypad::States &keys = state.keypad();
        for (int k = 0; k < 10; ++k)
            CMDNUM[k]->setEnabled(keys.numbers[k]);
        CMDUP10->setEnabled(keys.pageUp);
        CMDD10->setEnabled(keys.pageDown);
    };
    connect(&state, &PlayerState::playlistChanged, this, showPlaylist);
    // A number of three digits and a position of ten minutes or more run
    // wider in the IPA face than their labels; LBLPOS lies over LBLNUM's
    // last pixel.
    connect(&state, &PlayerState::currentNumberChanged, this, [this] {
        // The room is measured from the labels' real places when the number changes. With 15 twips
        // to the pixel it is 104 - 72 - 1 = 31 pixels.
        setSqueezedText(LBLNUM, state.currentNumber(), LBLPOS->x() - LBLNUM->x() - 1);
    });
    connect(&state, &PlayerState::fileChanged, this, [this] {
        LBLMFILE->setText(state.fileCaption());
        LBLFILE->setText(state.fileName());
    });
    // The length is optional; while none is known the label shows the text for 0.
    connect(&state, &PlayerState::lengthChanged, this,
            [this] { LBLPLTIME->setText(numbers::lengthText(state.lengthMs().value_or(0))); });
    connect(&state, &PlayerState::positionChanged, this, [this] {
        setSqueezedText(LBLPOS, numbers::elapsedText(state.positionMs()), LBLPOS->width() - 1);
    });
    connect(&state, &PlayerState::groupNameChanged, this,
            [this] { LBLGROUP->setText(state.groupName()); });
    connect(&state, &PlayerState::keypadChanged, this, showKeypad);
    // The signals report changes only, so the initial enabled states are copied once here. The
    // labels need no such call: they keep their design captions, such as "0" and "0 : 0", until
    // the first change.
    showKeypad();
}
