#pragma once

#include <QString>

// Hands addresses and folders to the desktop's own handlers.
class Shell
{
  public:
    virtual ~Shell() = default;
    virtual void OpenUrl(const QString& address) = 0; // web address or mailto: link
    virtual void OpenFolder(const QString& path) = 0;
};
