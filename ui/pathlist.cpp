/*
 * Converts paths only as the list draws them, through a delegate.
 */
#include "ui/pathlist.h"

#include "base/pathcodec.h"

#include <QListWidget>
#include <QStyledItemDelegate>

namespace {

class ReadablePathDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return pathcodec::displayPath(value.toString());
    }
};

}  // namespace

void showPathsReadably(QListWidget *list)
{
    // The list as parent frees the delegate, since setItemDelegate() takes no ownership.
    list->setItemDelegate(new ReadablePathDelegate(list));
}
