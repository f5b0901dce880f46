#pragma once

#include <QLoggingCategory>

// Failures the program survives (a photo that could not be put back, a history that could not
// be trimmed now, a repair left for the next start) are logged here, so that nothing goes
// unsaid. Off by default; QT_LOGGING_RULES="rolvik.*.debug=true" turns it on (on standard
// error).
Q_DECLARE_LOGGING_CATEGORY(lcStore)

// The message of the exception being handled, for a log line in a catch block.
QString CurrentFailure();
