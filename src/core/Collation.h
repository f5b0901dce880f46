#pragma once

#include <QByteArray>
#include <QString>

// The order in which names are listed: the user's language's collation, letter case ignored,
// so that "Émile" stands beside "Emil" and not after "Zed". A name's sort key is its collation
// key followed by its case-folded bytes: keys compare with memcmp, two names have equal keys
// exactly when they are one name without regard to case, and the sort, the insertion into a
// sorted list and its binary search all use the same key.
namespace Collation
{

// The key of a name.
QByteArray NameKey(const QString& name);

// Appends the key of a name given as its case-folded UTF-8 bytes (TextCodec::FoldCase).
void AppendKeyOfFolded(const char* folded, qsizetype size, QByteArray& out);

// Learns the order of the current language's names ahead of the first sort, which then need
// not: for a thread of its own at start, while the window is built.
void LearnAhead();

// The key as ICU alone makes it, without the shortcut for ASCII names; for tests.
QByteArray IcuNameKey(const QString& name);
// Whether ASCII keys are put together from the weights (false where the language's order
// joins ASCII characters, or without a collator).
bool ComposesAsciiKeys();

} // namespace Collation
