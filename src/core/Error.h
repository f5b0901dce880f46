#pragma once

#include <QString>
#include <stdexcept>

// What went wrong, as data: its kind, the file it happened to (empty for none) and the cause
// the system or the check gave. The sentence the user reads is made from these when it is
// shown (message()), in one place for each kind, so that the code that fails says what failed
// and not how to put it.
enum class ErrorKind {
    Sentence,     // a sentence already (formats, servers, the rules of a name)
    Read,         // a file could not be read
    Write,        // a file could not be written (cause: what step, and the system's reason)
    CreateFolder, // a folder could not be made
    CreateFile,   // a file could not be made
    Rename,       // a file could not be renamed (other: the new name)
    Lock,         // a folder could not be locked
    Refused,      // a write refused before it began: a key, value or name the dialect cannot hold
};

class RolvikError : public std::runtime_error
{
  public:
    // A failure already put in words.
    explicit RolvikError(const QString& message);
    // A failure of the file layer: the kind, the file, the other file of a rename, the cause.
    RolvikError(ErrorKind kind, QString file, QString cause, QString other = {});

    ErrorKind kind() const noexcept { return kind_; }
    const QString& file() const noexcept { return file_; }
    const QString& cause() const noexcept { return cause_; }
    // The sentence the user reads.
    const QString& message() const noexcept { return message_; }

  private:
    ErrorKind kind_;
    QString file_, cause_, other_;
    QString message_;
};
