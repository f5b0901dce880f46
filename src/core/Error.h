#pragma once

#include <QString>
#include <stdexcept>

// Every failure the user should see: the message names the file or value and what went wrong.
class RolvikError : public std::runtime_error
{
  public:
    explicit RolvikError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const noexcept { return message_; }

  private:
    QString message_;
};
