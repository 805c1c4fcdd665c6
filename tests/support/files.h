#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes a small file of the test's own whole; false when it could not.
inline bool writeFile(const QString &path, const QByteArray &content = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
