/*
 * Builds the sentence a user reads from a failure's kind, file and cause, and carries it in
 * RolvikError both as the what() of std::runtime_error and as message().
 */
#include "core/Error.h"

#include <QDir>

namespace
{

QString Sentence(ErrorKind kind, const QString& file, const QString& cause, const QString& other)
{
    const QString shown = QDir::toNativeSeparators(file);
    switch (kind) {
    case ErrorKind::Sentence:
        return cause;
    case ErrorKind::Read:
        // The arguments go in with one arg() call, which replaces both places at once: a file
        // named "a%2.txt" keeps its "%2" instead of having the cause put there.
        return QStringLiteral("Cannot read \"%1\": %2.").arg(shown, cause);
    case ErrorKind::Write:
        return QStringLiteral("Cannot write \"%1\": %2.").arg(shown, cause);
    case ErrorKind::CreateFolder:
        return QStringLiteral("Cannot create folder \"%1\": %2.").arg(shown, cause);
    case ErrorKind::CreateFile:
        return QStringLiteral("Cannot create file \"%1\". %2.").arg(shown, cause);
    case ErrorKind::Rename:
        return QStringLiteral("Cannot rename \"%1\" to \"%2\": %3.")
            .arg(shown, QDir::toNativeSeparators(other), cause);
    case ErrorKind::Refused:
        return QStringLiteral("Cannot write to \"%1\": %2.").arg(shown, cause);
    case ErrorKind::Lock:
        return QStringLiteral("Cannot lock the folder \"%1\": %2.").arg(shown, cause);
    }
    return cause;
}

} // namespace

RolvikError::RolvikError(const QString& message)
    : std::runtime_error(message.toStdString()), kind_(ErrorKind::Sentence), cause_(message),
      message_(message)
{
}

// The base class is built first, while the parameters still hold their text. They are then moved
// into the members, so message_ is made from the members and must stay declared after them.
RolvikError::RolvikError(ErrorKind kind, QString file, QString cause, QString other)
    : std::runtime_error(Sentence(kind, file, cause, other).toStdString()), kind_(kind),
      file_(std::move(file)), cause_(std::move(cause)), other_(std::move(other)),
      message_(Sentence(kind_, file_, cause_, other_))
{
}
