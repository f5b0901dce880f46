#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Hands addresses and folders to the desktop's own handlers.
class Shell
{
  public:
    virtual ~Shell() = default;
    virtual void OpenUrl(const QString& address) = 0; // web address or mailto: link
    virtual void OpenFolder(const QString& path) = 0;
};

// What the real shell opens of an address taken from contact data: web ("http", "https") and
// mail ("mailto") addresses as they are, and a bare host name without a scheme
// ("www.example.com/x") as a web address, as the Windows shell does. Anything else (a file,
// a program, another scheme) is not opened: nothing.
std::optional<QUrl> AddressToOpen(const QString& address);
