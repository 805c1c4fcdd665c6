// The help window and the search for the help document.
#include "ui/main/helpwindow.h"

#include "resources/pictures/pictures.h"
#include "ui/childwindow.h"
#include "ui/main/frmzorvi.h"
#include "ui/prompts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <optional>

namespace {

const QString kFileName = QStringLiteral("ZORVI.HLP");

QString &chosenHelpFile()
{
    static QString path;
    return path;
}

// The document as text; nothing when it is missing or cannot be read.
std::optional<QString> readDocument(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

}  // namespace

void HelpWindow::setHelpFile(const QString &path)
{
    chosenHelpFile() = path;
}

QString HelpWindow::helpFile()
{
    if (!chosenHelpFile().isEmpty())
        return chosenHelpFile();
    const QString fromEnvironment = qEnvironmentVariable("ZORVI_HELP_FILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Beside the program in the build tree, in share/zorvi when installed.
    const QString programDir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {programDir + u'/' + kFileName,
                                     programDir + QStringLiteral("/../share/zorvi/") + kFileName}) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QString();
}

void HelpWindow::showContents(FRMZORVI &main)
{
    if (HelpWindow *open = openChildWindow<HelpWindow>(main)) {
        open->showTop();
        bringToFront(open);
        return;
    }
    const std::optional<QString> html = readDocument(helpFile());
    if (!html) {
        main.prompts().messageBox(QStringLiteral("ヘルプファイル ZORVI.HLP が見つかりません。"),
                                  Prompts::Style::Ok, QStringLiteral("ヘルプ"));
        return;
    }
    bringToFront(new HelpWindow(main, *html));
}

HelpWindow::HelpWindow(FRMZORVI &main, const QString &html) : QWidget(&main, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("ZORVIPlayer ヘルプ"));
    setWindowIcon(pictures::programIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 560);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("browser"));
    // The browser follows no link by itself: followLink decides.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setHtml(html);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    showTop();
}

// Only a link to a place in this page ("#jump") is followed.
void HelpWindow::followLink(const QUrl &link)
{
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment())
        m_browser->scrollToAnchor(link.fragment());
}

// The top of the page: the title with the contents right below it.
void HelpWindow::showTop()
{
    m_browser->verticalScrollBar()->setValue(0);
    m_browser->horizontalScrollBar()->setValue(0);
}
