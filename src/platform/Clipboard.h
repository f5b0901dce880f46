#pragma once

#include <QString>

// The desktop's clipboard and its warning sound.
class Clipboard
{
  public:
    virtual ~Clipboard() = default;
    virtual void SetText(const QString& text) = 0; // as plain text
    virtual void Beep() = 0;
};
