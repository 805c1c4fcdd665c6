/*
 * Turns one table of rows into the main window's menu bar. build() goes through kRows once from
 * top to bottom: the depth of the following row tells a menu from an entry, and a stack of open
 * menus gives each row its parent. An entry with a handler gets a copy of it in a lambda, so
 * choosing the entry ends in Handler::run, which calls the window's method. The actions come back
 * in a hash keyed by row name, through which callers can reach them later.
 */
#include "ui/main/menutable.h"

#include "resources/version.h"
#include "ui/main/frmzorvi.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <vector>

namespace menutable {

// Order and depth carry the structure. A row may be at most one deeper than the row before it,
// since build() opens one menu per row, and depth 0 is for menus, since separators and entries
// need an open menu to go into. Names must be unique, as they become the keys of the returned
// hash. For a menu row build() reads only the Hidden flag and ignores shortcut and handler.
const Row kRows[] = {
    {0, "MNUFILE", "ファイル(&F)", "", 0, {}},
    {1, "MNUFILEL", "ファイル指定", "F2", 0, &FRMZORVI::MNUFILEL_Click},
    {1, "MNUPLAYING", "再生", "F3", Hidden, &FRMZORVI::MNUPLAYING_Click},
    {1, "MNUSTOP", "停止", "F4", Hidden, &FRMZORVI::MNUSTOP_Click},
    {1, "MNUSEN1", "", "", 0, {}},
    {1, "MNUSAVE", "リストのセーブ", "", 0, {}},
    {2, "MNUSAVE1", "メモリー１", "", 0, {&FRMZORVI::MNUSAVE_Click, 1}},
    {2, "MNUSAVE2", "メモリー２", "", 0, {&FRMZORVI::MNUSAVE_Click, 2}},
    {2, "MNUSAVE3", "メモリー３", "", 0, {&FRMZORVI::MNUSAVE_Click, 3}},
    {1, "MNULOAD", "リストのロード", "", 0, {}},
    {2, "LIKEIT1", "お気に入り１", "Ctrl+F1", 0, {&FRMZORVI::LIKEIT_Click, 1}},
    {2, "LIKEIT2", "お気に入り２", "Ctrl+F2", 0, {&FRMZORVI::LIKEIT_Click, 2}},
    {2, "LIKEIT3", "お気に入り３", "Ctrl+F3", 0, {&FRMZORVI::LIKEIT_Click, 3}},
    {1, "SEN3", "", "", 0, {}},
    {1, "MNUEND", "終了", "Ctrl+E", 0, &FRMZORVI::MNUEND_Click},
    {0, "MNUSET", "設定(&S)", "", 0, {}},
    {1, "MNUDEVICE", "デバイス", "", Hidden, {}},
    {2, "MNUNOM", "一般", "", Checked, &FRMZORVI::MNUNOM_Click},
    {2, "MNUCD", "音楽CD", "", Checkable, &FRMZORVI::MNUCD_Click},
    {1, "MNUANIME", "アニメーション", "", 0, {}},
    {2, "MNUZORVI", "ZORVIを点滅", "", Checked, &FRMZORVI::MNUZORVI_Click},
    {2, "MNUPLAY", "再生ボタンが動く", "", Checkable | Hidden, &FRMZORVI::MNUPLAY_Click},
    {2, "MNUANINO", "なし", "", Checkable, &FRMZORVI::MNUANINO_Click},
    {1, "MNUSTUP", "スタートアップ", "", 0, {}},
    {2, "MNUUP1", "データ－１", "", Checkable, {&FRMZORVI::MNUUP_Click, 1}},
    {2, "MNUUP2", "データ－２", "", Checkable, {&FRMZORVI::MNUUP_Click, 2}},
    {2, "MNUUP3", "データー３", "", Checkable, {&FRMZORVI::MNUUP_Click, 3}},
    {2, "MNUSTNO", "なし", "", Checked, &FRMZORVI::MNUSTNO_Click},
    {1, "MNUSYS", "ファイル数", "", 0, {}},
    {2, "GETNUM", "選択ファイル数", "", 0, &FRMZORVI::GETNUM_Click},
    {1, "MNUSIZE", "表示サイズ", "", 0, {}},
    {2, "MNUSMALL", "最小", "", Checkable, &FRMZORVI::MNUSMALL_Click},
    {2, "MNUNOMAL", "標準", "", Checkable, &FRMZORVI::MNUNOMAL_Click},
    {2, "MNUBIG", "最大", "", Checked, &FRMZORVI::MNUBIG_Click},
    {1, "MNULIST", "再生リスト", "", 0, {}},
    {2, "MNUFULL", "フルパスリスト", "", Checkable, &FRMZORVI::MNUFULL_Click},
    {2, "MNUFILELI", "ファイル名リスト", "", Checked, &FRMZORVI::MNUFILELI_Click},
    {0, "MNUHELPM", "ヘルプ(&H)", "", 0, {}},
    {1, "MNUHELP", "目次", "F1", 0, &FRMZORVI::MNUHELP_Click},
    {1, "MNUINERT", "ZORVIPlayer " ZORVI_VERSION, "", 0, {}},  // shows the version; does nothing
    {1, "SEN4", "", "", 0, {}},
    {1, "MNUUSER", "バージョン情報", "", 0, &FRMZORVI::MNUUSER_Click},
};
// Counted here because the header declares kRows without a size, so other files cannot work it
// out.
const int kRowCount = int(std::size(kRows));

void Handler::run(FRMZORVI &window) const
{
    // Each constructor sets at most one of the two pointers. A default Handler has neither and
    // does nothing.
    if (m_command)
        (window.*m_command)();
    else if (m_memoryCommand)
        (window.*m_memoryCommand)(m_memory);
}

QHash<QString, QAction *> build(FRMZORVI &window)
{
    QMenuBar *bar = window.menuBar();
    QHash<QString, QAction *> actions;
    std::vector<QMenu *> open;  // the menu at each depth that new rows go into
    for (int i = 0; i < kRowCount; ++i) {
        const Row &row = kRows[i];
        const QString name = QString::fromLatin1(row.name);
        // A menu is known by the row after it: MNUSAVE (depth 1) is followed by MNUSAVE1 (depth
        // 2), so it is a menu, while MNUSAVE3 is followed by MNULOAD (depth 1) and is an entry.
        // The first test keeps the last row from reading past the table.
        const bool isMenu = i + 1 < kRowCount && kRows[i + 1].depth > row.depth;
        // Closes the menus that ended before this row. After MNUSAVE3 the stack holds MNUFILE and
        // MNUSAVE; MNULOAD at depth 1 cuts it to MNUFILE, which becomes its parent.
        open.resize(row.depth);
        QAction *action = nullptr;
        if (isMenu) {
            // A submenu belongs to its menu, so that its popup opens from
            // that menu's popup: Wayland lets a popup that takes the
            // keyboard open only from the topmost one.
            QWidget *owner = row.depth == 0 ? static_cast<QWidget *>(bar) : open.back();
            auto *menu = new QMenu(QString::fromUtf8(row.caption), owner);
            menu->setObjectName(name);
            action = row.depth == 0 ? bar->addMenu(menu) : open.back()->addMenu(menu);
            open.push_back(menu);
        } else if (*row.caption == '\0') {
            action = open.back()->addSeparator();
        } else {
            action = open.back()->addAction(QString::fromUtf8(row.caption));
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
            action->setCheckable(row.flags & Checkable);
            // Checked is 6, its own bit plus Checkable, so both bits are compared: a row with
            // Checkable alone gives 2 and stays unticked, where a plain non-zero test would tick
            // it. Setting the tick does not raise triggered, so no handler runs while the menus
            // are built.
            action->setChecked((row.flags & Checked) == Checked);
            if (row.handler)
                QObject::connect(action, &QAction::triggered, &window,
                                 [&window, handler = row.handler] { handler.run(window); });
        }
        action->setObjectName(name);
        // On a menu row this hides the menu's action and with it the way to its entries, as for
        // MNUDEVICE.
        action->setVisible(!(row.flags & Hidden));
        actions.insert(name, action);
    }
    return actions;
}

}  // namespace menutable
