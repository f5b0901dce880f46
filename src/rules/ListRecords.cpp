#include "rules/RecordTable.h"

#include "book/RecordTexts.h"
#include "core/Parallel.h"
#include "core/Progress.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

void ListRecords(const DataPaths& paths, const ShowRequest& request, RecordTable& table,
                 const std::function<void(int firstNewRow)>& batch, Progress* progress)
{
    constexpr qint64 kGroupSteps = 1024;
    QStringList groups;
    for (const QString& group : request.groups)
        if (DataPaths::IsValidGroupName(group))
            groups << group;
    if (progress)
        progress->SetTotal(kGroupSteps * request.groups.size());
    const QStringList terms = request.tagMode ? SplitTerms(request.tagText) : QStringList();
    const bool builtIn = !request.tagMode || request.builtInTags;
    const IniKey& nameKey = KeyOf(Field::Name);
    // The records of sections [first, end) of a group file that the request lists, told apart
    // on any thread, with a query of their own (whose searches run on through the sections).
    const auto listedIn = [&](const QString& group, const IniSnapshot& file, int first, int end) {
        RecordTable own;
        const int source = own.AddSource(group, file);
        TagQuery query(terms, builtIn);
        std::vector<int> listed;
        for (int section = first; section < end; ++section) {
            if (progress && section % 4096 == 4095)
                progress->Check();
            file.Prefetch(section + 8);
            if (!file.IsListed(section))
                continue;
            // Bytes that are there decode to some text: the name is not decoded to be tested.
            if (request.tagMode ? query.Matches(own, source, section)
                                : !file.ReadRaw(section, nameKey).isEmpty())
                listed.push_back(section);
        }
        return listed;
    };
    // Rows go to the view in batches of at most this long a time, so that it grows visibly
    // on a long listing without a repaint per row.
    constexpr qint64 kBatchMs = 100;
    QElapsedTimer clock;
    clock.start();
    int firstNew = table.Count();
    const auto take = [&](int source, const std::vector<int>& listed) {
        for (const int section : listed)
            table.Append({source, section});
        if (clock.elapsed() >= kBatchMs && table.Count() > firstNew) {
            batch(firstNew);
            firstNew = table.Count();
            clock.restart();
        }
    };
    if (groups.size() == 1) {
        // One group: its sections in blocks side by side, taken here in file order.
        if (progress)
            progress->Check();
        const int source =
            table.AddSource(groups[0], IniFile(paths.GroupFile(groups[0])).Snapshot());
        const IniSnapshot& file = table.File(source);
        const int sections = file.SectionCount();
        qint64 stepped = 0;
        Parallel::InBlocks(
            static_cast<size_t>(sections),
            [&](size_t first, size_t end) {
                return listedIn(groups[0], file, static_cast<int>(first), static_cast<int>(end));
            },
            [&](size_t end, const std::vector<int>& listed) {
                if (progress) {
                    progress->Check();
                    const qint64 reached = kGroupSteps * qint64(end) / sections;
                    progress->Add(reached - stepped);
                    stepped = reached;
                }
                take(source, listed);
            });
        if (progress)
            progress->Add(kGroupSteps - stepped);
    } else {
        // Several groups: each read and told apart on a thread of its own, taken here in order.
        struct Listed {
            IniSnapshot file;
            std::vector<int> sections;
        };
        Parallel::InOrder(
            static_cast<size_t>(groups.size()),
            [&](size_t g) {
                if (progress)
                    progress->Check();
                Listed listed{IniFile(paths.GroupFile(groups[qsizetype(g)])).Snapshot(), {}};
                listed.sections =
                    listedIn(groups[qsizetype(g)], listed.file, 0, listed.file.SectionCount());
                return listed;
            },
            [&](size_t g, const Listed& listed) {
                if (progress)
                    progress->Check();
                take(table.AddSource(groups[qsizetype(g)], listed.file), listed.sections);
                if (progress)
                    progress->Add(kGroupSteps);
            });
    }
    if (table.Count() > firstNew)
        batch(firstNew);
}
