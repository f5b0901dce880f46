#pragma once

#include <QByteArray>
#include <QString>

// Writes realistic group files for the benchmarks: N contacts of 19 to 27 keys each (names,
// phones, e-mails, addresses, comma tags), CR LF, about 560 bytes a contact, from a fixed seed.
namespace BenchData
{

QByteArray GroupFile(int contacts, quint32 seed = 20161);

// Writes MyID/<group>.dat under appDir, and a small JPEG for `photos` of its contacts, spread
// evenly over the group.
QString WriteGroup(const QString& appDir, const QString& group, int contacts, int photos = 0);

// The record name of contact i, as GroupFile names it.
QString RecordName(int i);

} // namespace BenchData
