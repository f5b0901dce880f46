#pragma once

#include "sync/CardDav.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

// The XML of WebDAV answers as a client reads it: a small tree of the elements it needs, or the
// cards of a multistatus answer handed over as they are read. Entities stay off, depth and
// size are bounded: an answer cannot make us read a file or grow without end.
namespace CardDav::Xml
{

inline const QString kDav = QStringLiteral("DAV:");
inline const QString kCardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// An XML answer as a small tree: element names with their namespace, text, children.
struct Node {
    QString ns, name, text;
    std::vector<Node> children;

    const Node* Child(const QString& n, const QString& space = kDav) const
    {
        for (const Node& c : children)
            if (c.name == n && c.ns == space)
                return &c;
        return nullptr;
    }
    QList<const Node*> All(const QString& n, const QString& space = kDav) const
    {
        QList<const Node*> out;
        for (const Node& c : children)
            if (c.name == n && c.ns == space)
                out << &c;
        return out;
    }
    // The text of a descendant found along the path, or a null string.
    QString Text(std::initializer_list<const char*> path, const QString& space = kDav) const
    {
        const Node* at = this;
        for (const char* step : path)
            if (!(at = at->Child(QLatin1String(step), space)))
                return {};
        return at->text;
    }
};

// The answer as a tree; throws RolvikError naming the url when it is not valid XML or not a
// WebDAV answer.
Node ParseXml(const QByteArray& bytes, const QString& url);

// The cards of a multistatus answer with their address data, each handed to `take` as soon
// as it is read (and only those `onServer` accepts); throws as ParseXml does.
void ReadCards(const QByteArray& bytes, const QString& book,
               const std::function<bool(const QString&)>& onServer,
               const std::function<void(Card&&)>& take);

// Whether a status line of a propstat or response says success.
bool StatusOk(const QString& status);

// An ETag as the server gave it, or none when it holds a control character: it goes back in
// an If-Match header, where a line break would start a header of the server's choosing.
QByteArray Etag(const QString& text);

} // namespace CardDav::Xml
