#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Every call the store makes to the operating system lives behind this header, in one file, so
// that another platform replaces that file alone. Failures throw RolvikError naming the path.
namespace FileSystem
{

// What a file holds, told apart by its size and a 128-bit hash of its bytes: unlike a FileId it
// survives a copy of the folder (new inodes, new times), so records kept beside the data can
// name a file by it.
struct Content {
    std::int64_t size = 0;
    std::uint64_t low = 0, high = 0;
    bool operator==(const Content&) const = default;
    QByteArray ToText() const; // "<size>:<32 hex digits>"
    static std::optional<Content> FromText(const QByteArray& text);
};
Content ContentOf(const char* data, qsizetype size);
struct Piece;
Content ContentOf(const std::vector<Piece>& pieces);
// Reads the whole file; nothing when there is none. Throws naming the file when it cannot be
// read.
std::optional<Content> ContentOfPath(const QString& path);

// What identifies one version of a file on this disk: a rename keeps it, any rewrite changes it.
// A file this program wrote also carries what it holds (`content`); the comparison looks at the
// disk's identity alone.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    std::optional<Content> content = {};
    bool operator==(const FileId& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && mtimeSec == o.mtimeSec &&
               mtimeNsec == o.mtimeNsec;
    }
};

// Memory for a whole file's bytes. Blocks of a megabyte or more come straight from the system
// and ask for huge pages: filling 50 MB then costs a few dozen page faults instead of thirteen
// thousand, which on some machines is most of the cost of reading a file. A block keeps room to
// spare, so that a file that grows a little is read or edited again in the same memory.
class Buffer
{
  public:
    Buffer() = default;
    explicit Buffer(const QByteArray& bytes);
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    ~Buffer();

    const char* constData() const { return data_ ? data_ : ""; }
    char* data() { return data_; }
    qsizetype size() const { return size_; }
    qsizetype capacity() const { return capacity_; }
    // Keeps the first bytes up to the smaller size; throws std::bad_alloc when memory runs out.
    void resize(qsizetype size);
    bool startsWith(const char* prefix) const;

  private:
    void Release() noexcept;
    char* data_ = nullptr;
    qsizetype size_ = 0;
    qsizetype capacity_ = 0;
    qsizetype mappedLength_ = 0; // the whole mapping when the block is mapped, else 0
};

// Memory of a megabyte or more in huge pages (see Buffer), smaller blocks from the heap.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block, size_t bytes) noexcept;

// An allocator for the store's per-section tables, which hold a few megabytes for a large
// group and are filled at once, like the file's bytes.
template <typename T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <typename U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

// A part of a file to be written: the file is written from its parts in order, so that a
// rewrite can send the unchanged stretches of the old file without copying them first.
struct Piece {
    const char* data;
    qsizetype size;
};

// A file opened for reading; closed when it goes.
class ReadHandle
{
  public:
    // Nothing when the file does not exist; any other failure to open it, or a path that is
    // not a regular file, throws.
    static std::optional<ReadHandle> Open(const QString& path);
    ReadHandle(ReadHandle&& other) noexcept;
    ReadHandle& operator=(ReadHandle&&) = delete;
    ~ReadHandle();

    const FileId& Id() const { return id_; }
    // All of the file, which must hold exactly Id().size bytes: a read that fails or stops short
    // throws, since a write built on part of a file would drop the rest.
    QByteArray ReadAll() const;
    // The same into a buffer that may be reused from an earlier read, which avoids touching
    // fresh memory.
    void ReadAll(Buffer& into) const;
    // The same a piece at a time, telling `arrived` how many bytes are in after each piece: a
    // reader that looks at each piece while it is still in the processor's cache saves a
    // second trip through memory.
    void ReadAll(Buffer& into, const std::function<void(qsizetype have)>& arrived) const;
    // The same in `parts` pieces read side by side (a large file's copy out of the system's
    // cache is work for more than one core).
    void ReadAllInParts(Buffer& into, size_t parts) const;

  private:
    ReadHandle(QString path, int fd, FileId id);
    qsizetype ReadWhole(char* into, qsizetype room) const;
    // `got` when it is the file's size; else throws, naming the file.
    qsizetype CheckWhole(qsizetype got) const;
    QString path_;
    int fd_;
    FileId id_;
};

// Replaces a file (the caller holds its folder's lock) so that a crash, a kill or a full disk
// leaves either the old content or the new one: the bytes go to a temporary file in the same
// folder, which is flushed to disk, renamed over the target, and the folder is flushed so that the
// rename itself lasts. Throws naming the file when any step fails; the target is then as it was.
// Returns the identity of the file written, so that readers can tell their copy is current.
// A failure after the new file is in place (the folder flush) does not throw: the operation
// goes on, and the failure waits in TakeWarnings for the user to be told.
// A file written under a temporary name beside its target (hidden and named after it,
// ".rolvik-<tag>-<random>.tmp"), which replaces the target in one rename on Commit: temporary
// file, flush, rename, folder flush. Destroyed without Commit, it leaves no file behind; a
// killed writer's temporary file is what RemoveLeftovers clears. Throws RolvikError naming the
// target; after a failure the target is as it was.
class NewFile
{
  public:
    // identify: hash what is appended (beside the flush, which waits for the disk anyway), so
    // that the identity given holds the content too; the bytes appended must then stay valid
    // until Flush or Commit.
    explicit NewFile(const QString& path, bool identify = false);
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();
    void Append(const std::vector<Piece>& pieces);
    // Flushes what was appended to disk and gives the identity the file will have once in
    // place (a rename keeps it), so that a record of the change can name it before it is made.
    FileId Flush();
    FileId Commit();

  private:
    [[noreturn]] void Abandon(const QString& what, int error);
    FileId WithContent(FileId id) const;
    int FlushAndHash();
    QString path_;
    QByteArray temp_;
    int fd_ = -1;
    bool flushed_ = false;
    bool identify_ = false;
    std::vector<Piece> appended_; // what to hash, when identifying
    std::optional<Content> content_;
};

FileId Write(const QString& path, const QByteArray& bytes);
// `beforeRename`, when given, runs once the new content is flushed and before it replaces the
// target, with the identity it will have; if it throws, the target stays as it was.
FileId Write(const QString& path, const std::vector<Piece>& pieces,
             const std::function<void(const FileId&)>& beforeRename = {}, bool identify = false);

// The identity of the file there now; nothing when there is none.
std::optional<FileId> IdOfPath(const QString& path);

// Appends to a file (made when missing) and flushes it to disk before returning; throws naming
// the file. A crash meanwhile may leave part of the bytes at its end, never anything before.
// Without `flush`, a crash may lose the bytes (for a mark that can be worked out again).
void AppendDurably(const QString& path, const QByteArray& bytes, bool flush = true);
// Cuts a file to its first `size` bytes and flushes it; throws naming the file.
void Truncate(const QString& path, qint64 size);
// The last bytes of a file, at most `bytes` of them; empty when it is missing.
QByteArray ReadTail(const QString& path, qint64 bytes);
// Gives `to` the content of `from`: a second name for the same file where the file system
// allows it (free, and a later rename over `from` leaves it alone), else a flushed copy.
void LinkOrCopy(const QString& from, const QString& to);
// Gives `to` a copy of `from` of its own, which no later edit of `from` in place reaches: the
// same blocks where the file system can share them (a clone), else the bytes copied; flushed.
void CloneOrCopy(const QString& from, const QString& to);

// What went wrong after a change was already made, since the last call; the handler guard shows
// these once the handler has finished its work.
QStringList TakeWarnings();
// Adds one for the guard to show: a repair that set something aside, for instance.
void AddWarning(const QString& warning);

// Temporary files are tied to their target by a tag and end in ".tmp", so no group file,
// photo or folder name can ever match one.
bool IsTemporaryName(const QString& fileName);

// Writers of one folder are serialised by an advisory lock on the folder, held from reading
// what they change to the rename that replaces it, so two instances of the program never
// build a write on a file the other is replacing. A thread that holds a folder's lock may take
// it again (waiting), so that an operation can read, decide and write under one lock while the
// steps it calls lock for themselves; a lock that does not wait never nests: it tells whether
// anyone else is writing.
class FolderLock
{
  public:
    // wait: block until the lock is free (throws when locking fails); otherwise give up at
    // once when another writer holds it (Held() is then false).
    explicit FolderLock(const QString& folder, bool wait = true);
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&&) = delete;
    ~FolderLock();
    bool Held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
    QByteArray key_; // the folder, as the thread's count of the locks it holds knows it
};

// An advisory lock on a file of its own (made when missing), taken without waiting, for work
// that must not run twice at once, in one instance or two. The system drops it when its holder
// dies, so a killed holder never leaves it taken.
class FileLock
{
  public:
    explicit FileLock(const QString& path);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Removes temporary files that writes left in a folder, all of them or only those of one
// target; the caller holds the folder's lock, so none of them belongs to a live writer.
void RemoveLeftovers(const QString& folder, const QString& target = QString());

// Takes the folder's lock without waiting and removes every leftover; false, leaving them, when
// a writer holds the lock (its own write clears them).
bool RemoveLeftoversOfDeadWriters(const QString& folder);

// While a file is written into a folder that many files share (a photo folder), a note in the
// folder above names it, so that the next start looks for leftovers only where a write was cut
// short instead of listing every photo folder. The note is best effort: Written() says whether
// it is there. Made and removed while the caller holds the folder's lock.
class WriteNote
{
  public:
    explicit WriteNote(const QString& folder);
    WriteNote(const WriteNote&) = delete;
    WriteNote& operator=(const WriteNote&) = delete;
    ~WriteNote();
    bool Written() const { return !path_.isEmpty(); }

  private:
    QByteArray path_;
};

// Clears the leftovers of the folders that notes in `parent` name, where no writer holds the
// lock any more, and removes those notes: one listing of `parent`, none of the folders without
// a note.
void RemoveNotedLeftovers(const QString& parent);

// A note of work that must be finished even if the process dies first (a photo to delete once
// its record is gone from the group file). The note lies in `folder` under a temporary name
// tagged with its kind and is on disk before the constructor returns (which throws RolvikError
// when it cannot be written); its writer holds a lock on it until the destructor removes it, so
// that FinishAbandonedNotes takes only the notes of writers that died.
class IntentNote
{
  public:
    IntentNote(const QString& folder, const QString& kind, const QByteArray& content);
    IntentNote(const IntentNote&) = delete;
    IntentNote& operator=(const IntentNote&) = delete;
    ~IntentNote();

  private:
    int fd_ = -1;
    QByteArray path_;
};

// Hands the content of every note of that kind in `folder` whose writer is gone to `finish`,
// and removes the note when it returns true.
void FinishAbandonedNotes(const QString& folder, const QString& kind,
                          const std::function<bool(const QByteArray& content)>& finish);

// Makes one folder (its parent exists); an existing folder is fine.
void MakeFolder(const QString& path);
// Flushes a folder's entries to disk; best effort.
void SyncFolder(const QString& folder) noexcept;
// Creates an empty file; false when something of that name exists already.
bool CreateNewFile(const QString& path);
// Renames a file or folder; throws naming both on failure.
void Rename(const QString& from, const QString& to);
// Renames without reporting; whether it worked.
bool TryRename(const QString& from, const QString& to) noexcept;
// Whether two paths name the same file or folder (one may be a case variant of the other).
bool SameEntry(const QString& a, const QString& b);

} // namespace FileSystem
