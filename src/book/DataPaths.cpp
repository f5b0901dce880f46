/*
 * Decides which names can serve as files and folders, turns group and record names into paths, and
 * sorts and searches name lists. Path functions throw for a name that IsValid refuses, while the
 * lookup of an existing photo answers with nothing. A valid name is looked up on disk by its exact
 * spelling first, then without regard to case, and a path in the exact spelling is returned when
 * neither is there. GroupPhotos does this for one group's photos, from the disk at each call or,
 * after ListOnce, from a listing kept in memory.
 */
#include "book/DataPaths.h"
#include "core/Collation.h"

#include "core/Error.h"
#include "core/FileSystem.h"
#include "core/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <vector>

namespace FileNames
{

namespace
{

bool RefusedChar(QChar c)
{
    if (c.unicode() < 32)
        return true;
    switch (c.unicode()) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

// Device names are reserved with any extension and with trailing blanks.
bool IsDeviceName(const QString& name)
{
    // The text before the first dot decides: "con.tar.gz" gives CON and "nul .txt" gives NUL, so
    // both are refused.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                        QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (devices.contains(stem))
        return true;
    // The length check lets COM10 pass, and the digit range lets COM0 pass.
    return stem.size() == 4 &&
           (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9');
}

} // namespace

bool IsValid(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (std::any_of(name.begin(), name.end(), RefusedChar) || IsDeviceName(name))
        return false;
    // The limit counts UTF-8 bytes, not characters: 100 letters "é" count as 200.
    return name.toUtf8().size() <= kMaxNameBytes;
}

// Gives the longest start of the text that fits into the bytes without splitting a character. "aé"
// cut to 2 bytes gives "a", since "é" needs 2 more and would make 3.
QString CutToBytes(const QString& text, qsizetype bytes)
{
    qsizetype used = 0, end = 0;
    while (end < text.size()) {
        // A surrogate pair is one character in two units; it is measured and kept or dropped
        // whole, as half of it would not be valid text.
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = text.mid(end, units).toUtf8().size();
        if (used + size > bytes)
            break;
        used += size;
        end += units;
    }
    return text.left(end);
}

// Gives a usable name without the extension, which counts only for the checks and the length.
// Different names can end up the same: "a/b" and "a:b" both become "a_b", so a caller that needs
// distinct names must see to that itself.
QString MakeValid(const QString& name, const QString& extension)
{
    if (IsValid(name + extension))
        return name;
    QString out = name;
    for (QChar& c : out)
        if (RefusedChar(c))
            c = QLatin1Char('_');
    // One byte is held back for the underscore that may be inserted below.
    out = CutToBytes(out, kMaxNameBytes - extension.toUtf8().size() - 1);
    if (out.isEmpty() || IsDeviceName(out + extension)) {
        // The underscore goes before the first dot, because the part before it is what makes a
        // device name: "CON.x" becomes "CON_.x", "CON" becomes "CON_" and an empty name "_".
        const qsizetype dot = out.indexOf(QLatin1Char('.'));
        out.insert(dot < 0 ? out.size() : dot, QLatin1Char('_'));
    }
    return out;
}

// Finds the entry on disk that a name stands for. The exact spelling wins over one that differs in
// case; with neither, the exact path comes back, so the result need not exist and can be used to
// create the file.
QString Resolve(const QString& folder, const QString& name)
{
    const QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return exact;
    QDir dir(folder);
    if (!dir.exists())
        return exact;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Temporary files of writes are passed over, so that one is never taken for the data itself.
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && !FileSystem::IsTemporaryName(entry))
            return folder + QLatin1Char('/') + entry;
    return exact;
}

bool Exists(const QString& folder, const QString& name)
{
    return QFileInfo::exists(Resolve(folder, name));
}

void ThrowCannotCreate(const QString& path)
{
    throw RolvikError(ErrorKind::CreateFile, path,
                      QStringLiteral("The filename, directory name, or volume label syntax is "
                                     "incorrect"));
}

} // namespace FileNames

DataPaths::DataPaths(QString appDir) : appDir_(std::move(appDir))
{
    if (!appDir_.endsWith(QLatin1Char('/')))
        appDir_ += QLatin1Char('/');
}

// Returns the reason to show the user, or an empty text when the name can be used. The checks run
// from the particular to the general, so that each message names the actual cause.
QString GroupNameProblem(const QString& group)
{
    const QString start = QStringLiteral("The group name \"%1\" cannot be used: ").arg(group);
    QString refused;
    for (const QChar c : group)
        if (FileNames::RefusedChar(c) && !refused.contains(c))
            refused += c.unicode() < 32 ? QStringLiteral("a control character") : QString(c);
    // A single character is shown bare and several in quotes: "a/b" reports / and "a/b:c" reports
    // "/:".
    if (!refused.isEmpty())
        return start + QStringLiteral("a group name cannot hold any of / \\ : * ? \" < > | or "
                                      "a control character (it holds %1).")
                           .arg(refused.size() == 1 || refused.startsWith(QLatin1String("a "))
                                    ? refused
                                    : QStringLiteral("\"%1\"").arg(refused));
    if (group.trimmed().isEmpty() || group == QLatin1String(".") || group == QLatin1String(".."))
        return start + QStringLiteral("a group needs a name of letters or digits.");
    if (FileNames::IsDeviceName(group))
        return start + QStringLiteral("the system keeps CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 "
                                      "to LPT9 for itself.");
    // Characters, blank names and device names are dealt with above, so length is the one reason
    // left. The 4 bytes taken off are those of ".dat".
    if (!DataPaths::IsValidGroupName(group))
        return start + QStringLiteral("it is too long for a file name (at most %1 bytes).")
                           .arg(FileNames::kMaxNameBytes - 4);
    return {};
}

// The file check alone would let "." through, as "..dat" is a possible file name; the check of the
// bare name refuses it.
bool DataPaths::IsValidGroupName(const QString& group)
{
    // The group names a file and a folder; both must be possible.
    return FileNames::IsValid(group + QStringLiteral(".dat")) && FileNames::IsValid(group);
}

QString DataPaths::GroupFile(const QString& group) const
{
    const QString name = group + QStringLiteral(".dat");
    // Checked before the disk is looked at, so that a name with a slash or ".." cannot lead to a
    // path outside the folder.
    if (!IsValidGroupName(group))
        FileNames::ThrowCannotCreate(MyIdFolder() + QLatin1Char('/') + name);
    return FileNames::Resolve(MyIdFolder(), name);
}

QString DataPaths::PhotoFolder(const QString& group) const
{
    if (!IsValidGroupName(group))
        FileNames::ThrowCannotCreate(PhotosFolder() + QLatin1Char('/') + group);
    return FolderOfGroup(PhotosFolder(), group);
}

QString DataPaths::FolderOfGroup(const QString& parent, const QString& group) const
{
    // The folder of the exact name first. A folder whose name differs only in case is borrowed
    // only when no other group file has its name in any letter case: twin groups
    // ("Friends.dat" and "friends.dat", copied from a case-sensitive disk) never touch each
    // other's folders, and no folder serves two groups.
    const QString exact = parent + QLatin1Char('/') + group;
    if (QFileInfo::exists(exact))
        return exact;
    const QDir dir(parent);
    if (!dir.exists())
        return exact;
    for (const QString& entry :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.compare(group, Qt::CaseInsensitive) != 0)
            continue;
        // The group's own file as spelt on disk, so that it does not count as another group. For
        // "friends" and a folder "Friends", a lone friends.dat may use the folder; with
        // Friends.dat beside it the folder counts as shared, and the path ending in "friends" is
        // returned.
        const QString own = QFileInfo(GroupFile(group)).fileName();
        const QStringList files = QDir(MyIdFolder()).entryList(QDir::Files | QDir::Hidden);
        const bool shared = std::any_of(files.cbegin(), files.cend(), [&](const QString& file) {
            return file != own &&
                   file.compare(entry + QStringLiteral(".dat"), Qt::CaseInsensitive) == 0;
        });
        if (!shared)
            return parent + QLatin1Char('/') + entry;
    }
    return exact;
}

QString DataPaths::PhotoFile(const QString& group, const QString& record) const
{
    // Made for one lookup and not listed, so each call goes to the disk. For many records of a
    // group, keep one GroupPhotos and call ListOnce first.
    return GroupPhotos(*this, group).File(record);
}

std::optional<QString> DataPaths::ExistingPhotoFile(const QString& group,
                                                    const QString& record) const
{
    return GroupPhotos(*this, group).Existing(record);
}

// An unusable group does not throw here but leaves the folder empty: Folder then throws when a
// path is asked for, and Existing answers with nothing.
GroupPhotos::GroupPhotos(const DataPaths& paths, const QString& group)
    : photos_(paths.PhotosFolder()), group_(group),
      folder_(DataPaths::IsValidGroupName(group) ? paths.PhotoFolder(group) : QString())
{
}

const QString& GroupPhotos::Folder() const
{
    if (folder_.isEmpty())
        FileNames::ThrowCannotCreate(photos_ + QLatin1Char('/') + group_);
    return folder_;
}

QString GroupPhotos::File(const QString& record) const
{
    const QString& folder = Folder();
    const QString name = record + QStringLiteral(".jpg");
    if (!FileNames::IsValid(name))
        FileNames::ThrowCannotCreate(folder + QLatin1Char('/') + name);
    if (!listed_)
        return FileNames::Resolve(folder, name);
    // As Resolve decides, from the listing.
    if (names_.contains(name))
        return folder + QLatin1Char('/') + name;
    const auto found = folded_.constFind(name.toCaseFolded());
    return folder + QLatin1Char('/') + (found != folded_.cend() ? *found : name);
}

// Reads the folder into memory, so that File needs no disk access for its lookups. The listing is
// a snapshot: photos added or removed later are not noticed until the next call, which starts
// afresh. A missing folder gives an empty listing, and File then returns names as given.
void GroupPhotos::ListOnce()
{
    names_.clear();
    folded_.clear();
    const QDir dir(Folder());
    for (const QString& entry :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (FileSystem::IsTemporaryName(entry))
            continue;
        names_.insert(entry);
        const QString key = entry.toCaseFolded();
        if (!folded_.contains(key)) // the first, as Resolve takes it
            folded_.insert(key, entry);
    }
    listed_ = true;
}

std::optional<QString> GroupPhotos::Existing(const QString& record) const
{
    if (folder_.isEmpty() || !FileNames::IsValid(record + QStringLiteral(".jpg")))
        return std::nullopt;
    const QString path = File(record);
    // Asked of the disk even after ListOnce, so a photo deleted since is not reported; a folder of
    // that name does not count either.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

void GroupPhotos::Make() const
{
    FileSystem::MakeFolder(photos_);
    FileSystem::MakeFolder(Folder());
}

void SortNames(QStringList& names)
{
    // Each name keyed once into bytes, so that the comparisons are byte comparisons: a list of
    // 100,000 records sorts in a fraction of the time that collating each time takes. Names
    // that are one without regard to case (two group files on a folder that tells case
    // apart) stand in a fixed order.
    struct Key {
        QByteArray key;
        qsizetype index;
    };
    std::vector<Key> keys(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        keys[size_t(i)] = {Collation::NameKey(names[i]), i};
    std::sort(keys.begin(), keys.end(), [&names](const Key& a, const Key& b) {
        if (const int c = a.key.compare(b.key); c != 0)
            return c < 0;
        // With equal keys the plain text decides, so "Anna" stands before "anna"; the index
        // settles identical names, which keep their order.
        return names[a.index] != names[b.index] ? names[a.index] < names[b.index]
                                                : a.index < b.index;
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const Key& k : keys)
        sorted.append(names[k.index]);
    names = std::move(sorted);
}

// Appends the sorted names of the matching files, without extension, to target. Names already in
// target stay in front and are not sorted in.
void ListGroupNames(const QString& folder, const QString& pattern, QStringList& target)
{
    // An empty path would make QDir list the current directory.
    if (folder.trimmed().isEmpty())
        return;
    QDir dir(folder);
    dir.setNameFilters({pattern});
    dir.setFilter(QDir::Files | QDir::Hidden);
    QStringList names;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        const QString fileName = file.fileName();
        // Cut at the last dot, so that "a.b.dat" gives the group "a.b".
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        names.append(dot < 0 ? fileName : fileName.left(dot));
    }
    SortNames(names);
    target.append(names);
}

// The list must be in the order SortNames gives, or the search can miss a name. For "Bob" in Anna,
// Carl the range shrinks from 0..2 to 0..1 to 1..1: the result is 1 with found false, the place to
// insert it.
int SortedPosition(const QStringList& sorted, const QString& name, bool& found)
{
    // The sort key is one for names that are one without regard to case: the first name not
    // before the key is the name, or where it goes.
    const QByteArray key = Collation::NameKey(name);
    qsizetype low = 0, high = sorted.size();
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (Collation::NameKey(sorted[mid]) < key)
            low = mid + 1;
        else
            high = mid;
    }
    // A name after all others leaves low at the list's size, where there is no entry to compare.
    found = low < sorted.size() && Collation::NameKey(sorted[low]) == key;
    return static_cast<int>(low);
}
