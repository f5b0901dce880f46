#pragma once

#include "core/Progress.h"

#include <QString>

#include <functional>

class QWidget;

// Work that can take long (an export or import of a large book), run off the window's thread
// so that the window keeps painting. For the first moments the window takes no input; then a
// progress dialog, modal to the window, shows how far the work is and offers Cancel, which the
// work sees through its Progress. Returns true when the work finished and false when it was
// cancelled; what it threw is thrown again here, and the file layer's warnings it raised are
// handed to this thread's (FileSystem::TakeWarnings).
namespace BackgroundWork
{

bool Run(QWidget* parent, const QString& label, const std::function<void(Progress&)>& work);

// How long the work runs before its progress shows (ms); tests set 0.
void SetProgressDelay(int ms);
// For tests of Cancel: the work starts only once Cancel was pressed (or after ten seconds), so
// that the Cancel lands before the work ends, however fast it is.
void SetWorkAwaitsCancel(bool awaits);

} // namespace BackgroundWork
