// The jump dialog: its controls in twips, the key filter of its text box and
// the jump itself.
#include "ui/main/frmjamp.h"

#include "base/numbers.h"
#include "media/mcicontrol.h"
#include "resources/pictures/pictures.h"
#include "ui/childwindow.h"
#include "ui/classic/fonts.h"
#include "ui/classic/twips.h"
#include "ui/main/frmzorvi.h"
#include "ui/mmcontrol/mmcontrol.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <optional>

namespace {

constexpr int kEnter = 13;
constexpr int kBackspace = 8;

struct KeyStroke
{
    const char16_t *word;
    Qt::Key key;
    char16_t text;
};

constexpr KeyStroke kKeyStrokes[] = {
    {u"{TAB}", Qt::Key_Tab, u'\t'},
    {u"{ENTER}", Qt::Key_Return, u'\r'},
    {u"{BS}", Qt::Key_Backspace, u'\b'},
};

// Presses and releases a key on the widget that has the focus now.
void strike(Qt::Key key, char16_t text)
{
    QPointer<QWidget> target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(text)));
    QCoreApplication::sendEvent(target, &press);
    // The press may have closed the window the widget was on.
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(text)));
    QCoreApplication::sendEvent(target, &release);
}

// The character code a key press stands for: 13 for Enter, 8 for Backspace,
// the character for a printable one. Nothing for every other key: moving
// the cursor, Tab, and the editing shortcuts with Ctrl or Alt are left to
// the text box.
std::optional<int> characterCode(const QKeyEvent &key)
{
    if (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return std::nullopt;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnter;
    case Qt::Key_Backspace: return kBackspace;
    default: break;
    }
    const QList<uint> characters = key.text().toUcs4();
    if (characters.isEmpty() || !QChar::isPrint(char32_t(characters.front())))
        return std::nullopt;
    return int(characters.front());
}

}  // namespace

void sendKeys(QStringView keys)
{
    while (!keys.isEmpty()) {
        qsizetype used = 1;
        for (const KeyStroke &stroke : kKeyStrokes) {
            const QStringView word(stroke.word);
            if (keys.startsWith(word)) {
                used = word.size();
                // Queued, so that the strokes before it have been handled
                // and the focus they moved is where this one goes.
                QMetaObject::invokeMethod(
                    qApp, [key = stroke.key, text = stroke.text] { strike(key, text); },
                    Qt::QueuedConnection);
                break;
            }
        }
        keys = keys.mid(used);
    }
}

FRMJAMP::FRMJAMP(FRMZORVI &main) : QDialog(&main), m_main(main)
{
    setObjectName(QStringLiteral("FRMJAMP"));
    setWindowTitle(QStringLiteral("スキップ"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(pictures::programIcon());
    setFont(QFont(fonts::kGothic, 9));
    setFixedSize(twips::toPixels(1545), twips::toPixels(555));

    CMDJAMP = new QPushButton(QStringLiteral("ジャンプ"), this);
    CMDJAMP->setObjectName(QStringLiteral("CMDJAMP"));
    CMDJAMP->setGeometry(twips::rect(120, 280, 1332, 252));
    // Enter on the focused button presses it: the Enter that the key filter
    // sends after its Tab relies on this.
    CMDJAMP->setAutoDefault(true);

    TXTJAMP = new QLineEdit(this);
    TXTJAMP->setObjectName(QStringLiteral("TXTJAMP"));
    TXTJAMP->setGeometry(twips::rect(720, 0, 732, 264));
    // Every character arrives as a key press, so the key filter sees them
    // all; an input method would hand over composed text past it.
    TXTJAMP->setAttribute(Qt::WA_InputMethodEnabled, false);
    TXTJAMP->installEventFilter(this);

    LBLCNUM = new QLabel(QStringLiteral("ナンバー"), this);
    LBLCNUM->setObjectName(QStringLiteral("LBLCNUM"));
    LBLCNUM->setGeometry(twips::rect(0, 0, 732, 252));

    QWidget::setTabOrder(TXTJAMP, CMDJAMP);
    TXTJAMP->setFocus();

    connect(CMDJAMP, &QPushButton::clicked, this, &FRMJAMP::CMDJAMP_Click);
}

FRMJAMP *FRMJAMP::open(FRMZORVI &main)
{
    return showChildWindow<FRMJAMP>(main, [&main] { return new FRMJAMP(main); });
}

bool FRMJAMP::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TXTJAMP && event->type() == QEvent::KeyPress) {
        if (const std::optional<int> code = characterCode(*static_cast<QKeyEvent *>(event))) {
            int KeyAscii = *code;
            TXTJAMP_KeyPress(KeyAscii);
            return KeyAscii == 0;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FRMJAMP::TXTJAMP_KeyPress(int &KeyAscii)
{
    if (KeyAscii == kEnter) {
        // Enter jumps: the Tab takes the focus to the button and the Enter
        // presses it. The Enter itself goes no further.
        sendKeys(u"{TAB}{ENTER}");
        KeyAscii = 0;
        return;
    }
    // "-", ".", "/" and the digits, and Backspace.
    if ((KeyAscii >= 45 && KeyAscii <= 57) || KeyAscii == kBackspace)
        return;
    m_main.prompts().messageBox(QStringLiteral("数字を入れてください"), Prompts::Style::Ok,
                                QStringLiteral("ジャンプ"));
    // The key itself still lands in the text box; the Backspace behind it
    // takes it out again. The box may have left another window active, so
    // the focus is brought back to the text box first.
    activateWindow();
    TXTJAMP->setFocus(Qt::OtherFocusReason);
    sendKeys(u"{BS}");
}

void FRMJAMP::CMDJAMP_Click()
{
    const QString typed = TXTJAMP->text();
    if (typed.isEmpty())
        return;
    Module1 &module1 = m_main.module1;
    if (numbers::leadingNumber(typed) > m_main.state.count() - 1) {
        close();
        return;
    }
    // The caption keeps the text as typed, leading zeros and fractions
    // included; the opening reads its own number from it.
    m_main.state.setCurrentNumber(typed);
    module1.MCHANGE();
    module1.MSTART();
    module1.MPOSITION();
    m_main.mci().setCommand(QStringLiteral("PLAY"));
    close();
}
