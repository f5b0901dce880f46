#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Where the program keeps its data, all beneath AppDir:
//   MyID/<group>.dat               one group file per group
//   Photos/<group>/<record>.jpg    one photo per record
// Names compare without regard to letter case, as on Windows: on a case-sensitive file system
// every lookup finds an existing entry whose name differs only in case, and writes go there.
// Why a name cannot be a group's, in words a user reads (the characters it may not hold, a
// name the system keeps, too long); empty when it can be.
QString GroupNameProblem(const QString& group);

class DataPaths
{
  public:
    explicit DataPaths(QString appDir); // appDir ends with "/"

    const QString& AppDir() const { return appDir_; }
    QString MyIdFolder() const { return appDir_ + QStringLiteral("MyID"); }
    QString PhotosFolder() const { return appDir_ + QStringLiteral("Photos"); }

    // The paths below throw RolvikError (the file-creation error) when the name cannot be a
    // file name on Windows; so no name ever makes a path outside MyID/ or Photos/.
    QString GroupFile(const QString& group) const;
    QString PhotoFolder(const QString& group) const;
    // A group's folder of its own in `parent` (its photos, its history): the one of its exact
    // name, else one in another letter case that no other group file can claim. The name must
    // be a valid group name.
    QString FolderOfGroup(const QString& parent, const QString& group) const;
    QString PhotoFile(const QString& group, const QString& record) const;

    // The photo file when one exists; nothing for a name that cannot be a file name.
    std::optional<QString> ExistingPhotoFile(const QString& group, const QString& record) const;

    static bool IsValidGroupName(const QString& group);

  private:
    QString appDir_;
};

// One group's photos for an operation that touches several of them: the group's photo folder is
// resolved once (which may list the photo folders, for one named in another letter case).
class GroupPhotos
{
  public:
    GroupPhotos(const DataPaths& paths, const QString& group);

    // The folder, and a record's photo file in it; both throw as DataPaths' paths do.
    const QString& Folder() const;
    QString File(const QString& record) const;
    // The photo file when one exists; nothing for a name that cannot be a file name.
    std::optional<QString> Existing(const QString& record) const;
    // Makes the Photos folder and the group's folder when they are missing.
    void Make() const;
    // For an operation that writes many new photos (an import): the folder is listed once, and
    // File finds a name in another letter case in that listing instead of listing the folder
    // for each photo. Only the photos the operation writes may change the folder meanwhile.
    void ListOnce();

  private:
    QString photos_, group_, folder_; // folder_ empty: the group's name cannot be a folder's
    bool listed_ = false;
    QSet<QString> names_;            // the listing: every entry as it is spelled
    QHash<QString, QString> folded_; // and the first entry of each case-folded name
};

namespace FileNames
{

// Whether Windows accepts the text as the name of one file or folder: none of \ / : * ? " < > |
// or control characters, not "." or "..", not a device name such as CON or LPT1, and no longer
// than the 255 bytes Linux file systems allow.
bool IsValid(const QString& name);

// The longest name a file can have, in bytes of UTF-8.
inline constexpr qsizetype kMaxNameBytes = 255;

// A stem that IsValid accepts with `extension` after it and that reads as much like `name` as
// it can: refused characters become "_", a device name gets "_" after it, and a name too long
// is cut at a whole character. Returns the name itself when it is already fine.
QString MakeValid(const QString& name, const QString& extension);

// The text cut to at most `bytes` bytes of UTF-8, at a whole character.
QString CutToBytes(const QString& text, qsizetype bytes);

// The entry of folder whose name equals name without regard to case, preferring an exact
// match; folder + "/" + name when there is none.
QString Resolve(const QString& folder, const QString& name);

// Whether an entry of that name (in any letter case) exists in folder.
bool Exists(const QString& folder, const QString& name);

[[noreturn]] void ThrowCannotCreate(const QString& path);

} // namespace FileNames

// Adds to target the names without their last extension of the files in folder that match
// pattern, hidden files included, folders excluded; sorted without regard to case, since file
// systems here list folders in no particular order.
void ListGroupNames(const QString& folder, const QString& pattern, QStringList& target);

// Sorts names as the record and group lists show them: in the collation order, without regard
// to letter case.
void SortNames(QStringList& names);
// Where the name stands, or would stand, in names sorted by SortNames; found: a name equal to it
// without regard to case is there.
int SortedPosition(const QStringList& sorted, const QString& name, bool& found);
