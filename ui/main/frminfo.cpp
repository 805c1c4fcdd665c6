// The About box: its controls in twips, front to back as listed.
#include "ui/main/frminfo.h"

#include "resources/pictures/pictures.h"
#include "resources/version.h"
#include "ui/childwindow.h"
#include "ui/classic/fonts.h"
#include "ui/classic/twips.h"
#include "ui/main/frmzorvi.h"

#include <QLabel>
#include <QPushButton>

FRMINFO::FRMINFO(FRMZORVI &main) : QDialog(&main)
{
    setObjectName(QStringLiteral("FRMINFO"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    // CustomizeWindowHint drops the default title bar buttons, so the hints listed here are the
    // full set: a title, a system menu and a close button, without minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // Closing deletes the object, so a pointer returned by open() must not be kept beyond that
    // point.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(pictures::programIcon());
    // The button inherits this font. The three captions replace it in addLabel, because their rows
    // give a Mincho size.
    QFont font(fonts::kGothic);
    font.setPointSizeF(10.5);
    setFont(font);
    setFixedSize(twips::toPixels(3300), twips::toPixels(1620));

    // Created back to front, so that each lies in front of those before it.
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // The outline ends at 1212 twips, above the button, which starts at 1320.
    Shape1->setGeometry(twips::rect(0, 0, 3252, 1212));
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(1);
    QPalette outline = Shape1->palette();
    outline.setColor(QPalette::WindowText, Qt::black);
    Shape1->setPalette(outline);
    // A drawn outline only: clicks go to whatever lies behind it.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

    IMGICO = new QLabel(this);
    IMGICO->setObjectName(QStringLiteral("IMGICO"));
    IMGICO->setGeometry(twips::rect(120, 120, 480, 480));
    IMGICO->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The 32 px image, or on a screen of twice the density the 64 px one.
    const int scale = devicePixelRatio() > 1 ? 2 : 1;
    QPixmap icon = QPixmap::fromImage(pictures::programIconImage(32 * scale));
    // Marking the 64 px image with ratio 2 makes it take up 32 logical pixels, the same as the
    // small one. A fractional ratio such as 1.25 also picks the large image, which is then scaled
    // down rather than a small one being blown up.
    icon.setDevicePixelRatio(scale);
    IMGICO->setPixmap(icon);

    // Transparent: no background of its own, the window shows through.
    LBLCINFO = addLabel(this,
                        {"LBLCINFO",
                         600,
                         120,
                         2532,
                         372,
                         "ZORVIPlayer Ver" ZORVI_VERSION_SHORT,
                         label::Squeezed,
                         {},
                         {},
                         13.5,
                         ""});
    Label1 = addLabel(this,
                      {"Label1",
                       240,
                       600,
                       2892,
                       252,
                       "Linux 版 (Qt 6 / GStreamer)",
                       label::Squeezed,
                       {},
                       {},
                       10.5,
                       ""});
    Label2 = addLabel(
        this, {"Label2", 840, 840, 1812, 252, "© ZORVI 開発班", label::Squeezed, {}, {}, 10.5, ""});
    // The labels stay out of the keyboard focus, which leaves it with the button.
    for (QLabel *label : {IMGICO, LBLCINFO, Label1, Label2})
        label->setFocusPolicy(Qt::NoFocus);

    CMDOK = new QPushButton(QStringLiteral("OK"), this);
    CMDOK->setObjectName(QStringLiteral("CMDOK"));
    CMDOK->setGeometry(twips::rect(960, 1320, 1332, 252));
    // As the default button it answers Enter, and having the focus from the start it answers Space
    // too.
    CMDOK->setDefault(true);
    CMDOK->setFocus();

    connect(CMDOK, &QPushButton::clicked, this, &FRMINFO::CMDOK_Click);
}

FRMINFO *FRMINFO::open(FRMZORVI &main)
{
    // The lambda holds main by reference and hands the construction to showChildWindow, since the
    // constructor is private and can be reached from this member.
    return showChildWindow<FRMINFO>(main, [&main] { return new FRMINFO(main); });
}

void FRMINFO::CMDOK_Click()
{
    // With WA_DeleteOnClose the deletion is deferred to the event loop, so returning from this
    // handler is still fine, but nothing later may rely on the box.
    close();
}
