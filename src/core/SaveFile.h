#pragma once

#include "core/Error.h"
#include "core/FileSystem.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

// A whole file written for the user or another program (a list, an export, a report, a
// download): written under a hidden temporary name beside the target and put in its place by
// Commit, so a failure, a Cancel or a kill never leaves a half file under the target's name.
// Opening it clears what killed writes of the same target left beside it; it holds the folder's
// lock until it goes, so that no live writer's file is taken for a leftover.
class SaveFile : public QIODevice
{
  public:
    // Opened for writing; throws RolvikError naming the file when it cannot be created.
    explicit SaveFile(const QString& path);
    ~SaveFile() override;
    bool isSequential() const override { return true; }
    // Puts the file in place; throws RolvikError naming the file (the target is then as it
    // was), also for a write that failed before.
    void Commit();

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

  private:
    QString path_;
    FileSystem::FolderLock lock_;
    std::optional<FileSystem::NewFile> file_;
    std::optional<RolvikError> failure_; // the first write's error, thrown by Commit
};

// The bytes as the whole content of the file, by the same rules.
void SaveWholeFile(const QString& path, const QByteArray& bytes);
