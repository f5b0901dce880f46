#pragma once

#include "book/Record.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>
#include <string>

// A fresh program folder for one test; AppDir ends with "/".
class AppFolder
{
  public:
    AppFolder();
    QString AppDir() const { return dir_.path() + QLatin1Char('/'); }
    QString Path(const QString& relative) const { return AppDir() + relative; }

    void Write(const QString& relative, const QByteArray& bytes) const; // makes folders
    QByteArray Read(const QString& relative) const;
    bool Exists(const QString& relative) const;
    // Every file and folder below AppDir, relative, sorted; folders end with "/". The history
    // (History/) is left out: its own tests look at it.
    QStringList Tree() const;

  private:
    QTemporaryDir dir_;
};

struct Rgb {
    int r, g, b;
};

// A real JPEG of the given size, encoded with libjpeg.
QByteArray MakeJpeg(int width, int height, Rgb color = {200, 60, 40}, int quality = 85);

// A record with a name and, where given, a phone (PN) and an e-mail address (Mail).
ContactRecord Person(const QString& name, const QString& phone = {}, const QString& mail = {});

// The lines of a group file written with CR LF, from "\n"-separated text.
QByteArray Crlf(const char* text);

// Readable failure messages for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *os << '}';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

// A test name made of the letters and digits of a description, for parameterized tests.
inline std::string TestName(const std::string& text, size_t index)
{
    std::string out;
    bool up = true;
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += up && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            up = false;
        } else {
            up = true;
        }
    }
    return out + "_" + std::to_string(index);
}
