/*
 * Builds what tests work on: a temporary program folder that is deleted with its AppFolder object,
 * JPEG images, group file bytes and contact records. Paths given to AppFolder are relative to that
 * folder.
 */
#include "support/Fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <jpeglib.h>
#include <vector>

AppFolder::AppFolder()
{
    dir_.setAutoRemove(true);
}

void AppFolder::Write(const QString& relative, const QByteArray& bytes) const
{
    const QString path = Path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A fixture that cannot be written ends the whole program through qFatal, so no test goes on
    // with missing data.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture %s", qPrintable(path));
    file.write(bytes);
}

QByteArray AppFolder::Read(const QString& relative) const
{
    QFile file(Path(relative));
    // A file that cannot be opened reads as empty, just like an empty file; Exists tells the two
    // apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool AppFolder::Exists(const QString& relative) const
{
    return QFileInfo::exists(Path(relative));
}

QStringList AppFolder::Tree() const
{
    QStringList out;
    QDirIterator it(dir_.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(dir_.path());
    while (it.hasNext()) {
        const QString path = it.next();
        QString rel = base.relativeFilePath(path);
        if (it.fileInfo().isDir())
            rel += QLatin1Char('/');
        // The slash added to folders above lets this one test drop the History folder itself as
        // well as its content, while a name such as "History.txt" stays.
        if (!rel.startsWith(QLatin1String("History/")))
            out << rel;
    }
    out.sort();
    return out;
}

QByteArray MakeJpeg(int width, int height, Rgb color, int quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    // The error handler is set before jpeg_create_compress, because that call can already report
    // errors through it.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it must be set by now; the quality call then
    // adjusts the tables made here.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            // A gradient, so that scaling has something to keep.
            row[size_t(x) * 3] = static_cast<unsigned char>((color.r + x) & 0xFF);
            row[size_t(x) * 3 + 1] = static_cast<unsigned char>((color.g + y) & 0xFF);
            row[size_t(x) * 3 + 2] = static_cast<unsigned char>(color.b);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // libjpeg allocated the buffer, and its address and size are final only after
    // jpeg_finish_compress. The bytes are copied here, so the buffer can be freed next.
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

QByteArray Crlf(const char* text)
{
    // Each LF gets a CR, even one that already has it: "\r\n" in the text becomes CR CR LF.
    QByteArray bytes(text);
    bytes.replace("\n", "\r\n");
    return bytes;
}

ContactRecord Person(const QString& name, const QString& phone, const QString& mail)
{
    ContactRecord r;
    r.SetText(Field::Name, name);
    r.SetText(Field::PN, phone);
    r.SetText(Field::Mail, mail);
    return r;
}
