#pragma once

#include <QString>
#include <QWidget>

class FRMZORVI;
class QTextBrowser;
class QUrl;

// The help window: our help document ZORVI.HLP, an HTML page in UTF-8, shown
// in a browser of our own. Links within the page move to their place; links
// that lead elsewhere are not followed, and nothing is handed to a shell or
// to the desktop's URL handlers. It is a child window of the main window,
// so it closes with it.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    // Shows the document at its contents: an open help window is brought to
    // the front and back to the top of the page, else a new one opens. When
    // the document cannot be read, a message box says so instead.
    static void showContents(FRMZORVI &main);

    // Where the document is looked for: the file given here or in the
    // environment variable ZORVI_HELP_FILE if any, else ZORVI.HLP beside the
    // program, then in the installed share/zorvi folder. An empty path
    // returns to the environment and the usual places.
    static void setHelpFile(const QString &path);
    static QString helpFile();

    QTextBrowser *browser() const { return m_browser; }

private:
    HelpWindow(FRMZORVI &main, const QString &html);
    void followLink(const QUrl &link);
    void showTop();

    QTextBrowser *m_browser;
};
