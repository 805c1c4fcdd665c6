/*
 * Writes a chosen soundfont into the run's fresh settings; m_store takes its path from m_dir, so
 * m_dir must stay declared first.
 */
#include "bench/common/benchconfig.h"

#include "settings/layout.h"

namespace bench {

Config::Config(const QString &soundfont) : m_store(m_dir.filePath(QStringLiteral("ZORVIPlayer")))
{
    if (!soundfont.isEmpty())
        m_store.write(layout::kZorviPlayer, layout::kDevice, layout::kSoundfont, soundfont);
}

QCommandLineOption zorviOption()
{
    return {QStringLiteral("zorvi"), QStringLiteral("The program."), QStringLiteral("PATH")};
}

}  // namespace bench
