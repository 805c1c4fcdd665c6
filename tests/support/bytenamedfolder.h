#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

// A temporary folder for files whose names are raw bytes, not necessarily
// UTF-8. QTemporaryDir cannot remove such names (Qt names files by UTF-8
// text), so the folder is removed by its bytes.
class ByteNamedFolder
{
public:
    ByteNamedFolder() = default;
    ~ByteNamedFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(native(), error);
    }
    ByteNamedFolder(const ByteNamedFolder &) = delete;
    ByteNamedFolder &operator=(const ByteNamedFolder &) = delete;

    QString path() const { return m_dir.path(); }

    // A file or a folder named by exactly these bytes, inside the
    // subfolder `under` (bytes as well) or at the top.
    bool write(const QByteArray &name, const QByteArray &content,
               const QByteArray &under = {}) const
    {
        std::ofstream(native(under, name), std::ios::binary)
            .write(content.constData(), std::streamsize(content.size()));
        return std::filesystem::is_regular_file(native(under, name));
    }
    bool makeFolder(const QByteArray &name, const QByteArray &under = {}) const
    {
        std::error_code error;
        return std::filesystem::create_directory(native(under, name), error);
    }

private:
    std::filesystem::path native(const QByteArray &under = {}, const QByteArray &name = {}) const
    {
        std::filesystem::path path(QFile::encodeName(m_dir.path()).toStdString());
        if (!under.isEmpty())
            path /= under.toStdString();
        if (!name.isEmpty())
            path /= name.toStdString();
        return path;
    }

    QTemporaryDir m_dir;
};
