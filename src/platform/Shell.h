#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Hands addresses and folders to the desktop's own handlers.
class Shell
{
  public:
    virtual ~Shell() = default;
    // A web address or mailto: link; throws RolvikError, saying so, for any other address and
    // when the desktop has nothing to open it with (NothingOpens).
    virtual void OpenUrl(const QString& address) = 0;
    virtual void OpenFolder(const QString& path) = 0;
};

// What the real shell opens of an address taken from contact data: web ("http", "https") and
// mail ("mailto") addresses as they are, and a bare host name without a scheme
// ("www.example.com/x") as a web address, as the Windows shell does. Anything else (a file,
// a program, another scheme) is not opened: nothing. What an address cannot hold as it stands
// (a blank, quotes, control characters) is percent-encoded first.
std::optional<QUrl> AddressToOpen(const QString& address);

// The address to open; throws RolvikError naming it when it is not one that is opened.
QUrl CheckedAddress(const QString& address);

// What is said when the desktop opened nothing for the address (no web browser or mail
// program set as its default).
QString NothingOpens(const QUrl& address);
