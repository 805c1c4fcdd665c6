#include "menutable.h"

#include "version.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <vector>

namespace menutable {

const Row kRows[] = {
    {0, "MNUFILE", "ファイル(&F)", "", 0},
    {1, "MNUFILEL", "ファイル指定", "F2", 0},
    {1, "MNUPLAYING", "再生", "F3", Hidden},
    {1, "MNUSTOP", "停止", "F4", Hidden},
    {1, "MNUSEN1", "", "", 0},
    {1, "MNUSAVE", "リストのセーブ", "", 0},
    {2, "MNUSAVE1", "メモリー１", "", 0},
    {2, "MNUSAVE2", "メモリー２", "", 0},
    {2, "MNUSAVE3", "メモリー３", "", 0},
    {1, "MNULOAD", "リストのロード", "", 0},
    {2, "LIKEIT1", "お気に入り１", "Ctrl+F1", 0},
    {2, "LIKEIT2", "お気に入り２", "Ctrl+F2", 0},
    {2, "LIKEIT3", "お気に入り３", "Ctrl+F3", 0},
    {1, "SEN3", "", "", 0},
    {1, "MNUEND", "終了", "Ctrl+E", 0},
    {0, "MNUSET", "設定(&S)", "", 0},
    {1, "MNUDEVICE", "デバイス", "", Hidden},
    {2, "MNUNOM", "一般", "", Checked},
    {2, "MNUCD", "音楽CD", "", Checkable},
    {1, "MNUANIME", "アニメーション", "", 0},
    {2, "MNUZORVI", "ZORVIを点滅", "", Checked},
    {2, "MNUPLAY", "再生ボタンが動く", "", Checkable | Hidden},
    {2, "MNUANINO", "なし", "", Checkable},
    {1, "MNUSTUP", "スタートアップ", "", 0},
    {2, "MNUUP1", "データ－１", "", Checkable},
    {2, "MNUUP2", "データ－２", "", Checkable},
    {2, "MNUUP3", "データー３", "", Checkable},
    {2, "MNUSTNO", "なし", "", Checked},
    {1, "MNUSYS", "ファイル数", "", 0},
    {2, "GETNUM", "選択ファイル数", "", 0},
    {1, "MNUSIZE", "表示サイズ", "", 0},
    {2, "MNUSMALL", "最小", "", Checkable},
    {2, "MNUNOMAL", "標準", "", Checkable},
    {2, "MNUBIG", "最大", "", Checked},
    {1, "MNULIST", "再生リスト", "", 0},
    {2, "MNUFULL", "フルパスリスト", "", Checkable},
    {2, "MNUFILELI", "ファイル名リスト", "", Checked},
    {0, "MNUHELPM", "ヘルプ(&H)", "", 0},
    {1, "MNUHELP", "目次", "F1", 0},
    {1, "MNUINERT", "ZORVIPlayer " ZORVI_VERSION, "", 0},  // shows the version; does nothing
    {1, "SEN4", "", "", 0},
    {1, "MNUUSER", "バージョン情報", "", 0},
};
const int kRowCount = int(std::size(kRows));

QHash<QString, QAction *> build(QMenuBar *bar)
{
    QHash<QString, QAction *> actions;
    std::vector<QMenu *> open;  // the menu at each depth that new rows go into
    for (int i = 0; i < kRowCount; ++i) {
        const Row &row = kRows[i];
        const QString name = QString::fromLatin1(row.name);
        const bool isMenu = i + 1 < kRowCount && kRows[i + 1].depth > row.depth;
        open.resize(row.depth);
        QAction *action = nullptr;
        if (isMenu) {
            auto *menu = new QMenu(QString::fromUtf8(row.caption), bar);
            menu->setObjectName(name);
            action = row.depth == 0 ? bar->addMenu(menu) : open.back()->addMenu(menu);
            open.push_back(menu);
        } else if (*row.caption == '\0') {
            action = open.back()->addSeparator();
        } else {
            action = open.back()->addAction(QString::fromUtf8(row.caption));
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
            action->setCheckable(row.flags & Checkable);
            action->setChecked((row.flags & Checked) == Checked);
        }
        action->setObjectName(name);
        action->setVisible(!(row.flags & Hidden));
        actions.insert(name, action);
    }
    return actions;
}

} // namespace menutable
