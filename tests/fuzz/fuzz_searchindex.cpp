// Any bytes as the search's stored index of a group (Search/<group>.idx, after its header):
// refused whole, or taken as an index that holds what Find relies on (every record led by its
// name's byte, the records covering the text in order) and that stores back as the same bytes;
// then searched through the file, its records named and their addresses read, never a crash.
#include "fuzz/FuzzSupport.h"
#include "search/BookIndex.h"
#include "search/StoredIndex.h"

#include <QDir>
#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NeedApplication();
    QTemporaryDir& dir = FuzzFolder();
    const DataPaths paths(dir.path() + QLatin1Char('/'));
    const QString group = dir.path() + QStringLiteral("/MyID/g.dat");
    static const bool made = [&] {
        QDir().mkpath(dir.path() + QStringLiteral("/MyID"));
        QDir().mkpath(Search::StoredIndex::Folder(paths));
        QFile file(group);
        return file.open(QIODevice::WriteOnly) && file.write("[a]\r\nName=a\r\n") > 0;
    }();
    Check(made, "group written");
    const std::optional<Search::StoredIndex::Stamp> stamp = Search::StoredIndex::StampOf(group);
    Check(stamp.has_value(), "group stamped");
    {
        QFile file(Search::StoredIndex::Folder(paths) + QStringLiteral("/g.idx"));
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "index written");
        file.write(Search::StoredIndex::Header(*stamp));
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QByteArray payload(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<Search::GroupIndex> decoded =
            Search::StoredIndex::Decode(Search::StoredIndex::Header(*stamp) + payload, *stamp)) {
        Check(decoded->Serialize() == payload, "what is taken stores back as it was");
        qsizetype covered = 0;
        for (int r = 0; r < decoded->RecordCount(); ++r) {
            const QByteArrayView text = decoded->RecordText(r);
            Check(!text.isEmpty() && text[0] == Search::GroupIndex::kRecordName,
                  "each record is led by its name");
            Check(text.data() == decoded->Text().data() + covered, "records follow each other");
            covered += text.size();
        }
        Check(covered == decoded->Text().size(), "the records cover the text");
    }
    Search::BookIndex index(paths);
    index.UseStoredIndexes(true);
    index.Refresh();
    for (const char* typed : {"a", "ann berg", "22 00", "\xC3\xB8"}) {
        const Search::Results found = index.Find(SearchText::Query(QString::fromUtf8(typed)), 20);
        for (const Search::Hit& hit : found.hits) {
            Check(!hit.group.isEmpty(), "a hit names its group");
            index.MailAddresses(hit);
        }
    }
    return 0;
}
