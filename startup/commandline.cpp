#include "startup/commandline.h"

#include "base/pathcodec.h"

#include <QStringList>

QString commandLineText(int argc, const char *const *argv)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << pathcodec::decode(argv[i]);
    return words.join(u' ');
}
