#pragma once

#include "core/Progress.h"
#include "rules/RecordTable.h"

#include <QDateTime>
#include <QIODevice>
#include <QString>

// The viewer's list files, written from the grid's rows in its current order: every column,
// every row. They take the grid as a GridView and write to any device, so tests write to a
// buffer.

// An XML element name made of a header caption; "Column<n>" when nothing of it can be one.
QString XmlNameFromCaption(const QString& caption, int column);
// A field of the text list: quotes doubled, CR as "|", LF dropped; quoted when the text holds
// a comma or a quote.
QString TextListField(const QString& text);

// The lists of the grid's rows. The rows are read on several threads at once, blocks of them
// written side by side (GridRows may be read so, as a grid of the window's may not).
void WriteHtmlList(const GridView& grid, QIODevice& out);
void WriteXmlList(const GridView& grid, QIODevice& out, const QDateTime& now);
void WriteTextList(const GridView& grid, QIODevice& out);

enum class ListType { Html = 1, Xml = 2, Text = 3 };

// Writes the list to a file, replacing the old one atomically: a failed write leaves it whole.
// Throws RolvikError naming the file.
// With `progress`, each row is a step, and a Cancel throws Progress::Cancelled before the file
// is put in place.
void SaveList(const GridView& grid, ListType type, const QString& fileName,
              const QDateTime& now = QDateTime::currentDateTime(), Progress* progress = nullptr);
