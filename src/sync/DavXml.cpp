#include "sync/DavXml.h"

#include "core/Error.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace CardDav::Xml
{

namespace
{

// The elements a client reads, by name: only these are kept, so that an answer of millions of
// elements nobody reads costs no memory. The name kept is one of these strings (shared, no
// copy per element).
const QString& KnownName(QStringView name)
{
    static const QStringList known = {
        QStringLiteral("multistatus"),  QStringLiteral("response"),
        QStringLiteral("href"),         QStringLiteral("status"),
        QStringLiteral("propstat"),     QStringLiteral("prop"),
        QStringLiteral("getetag"),      QStringLiteral("resourcetype"),
        QStringLiteral("collection"),   QStringLiteral("addressbook"),
        QStringLiteral("address-data"), QStringLiteral("addressbook-home-set"),
        QStringLiteral("displayname"),  QStringLiteral("sync-token"),
        QStringLiteral("error"),        QStringLiteral("current-user-principal")};
    static const QString none;
    for (const QString& k : known)
        if (k == name)
            return k;
    return none;
}

// At most this many elements (about 200 MB) are kept from one answer: a listing keeps six a
// card, so this holds 300,000 cards; a larger book is to be listed in parts.
constexpr qsizetype kMaxNodes = 2'000'000;

// Entities stay off: an answer cannot make us read a file or grow without end.
void ThrowIfBad(const QXmlStreamReader& xml, const QString& url)
{
    if (xml.hasError())
        throw RolvikError(QStringLiteral("The server's answer for %1 is not valid XML (line %2: "
                                         "%3), so nothing was changed from it.")
                              .arg(url)
                              .arg(xml.lineNumber())
                              .arg(xml.errorString()));
}

} // namespace

Node ParseXml(const QByteArray& bytes, const QString& url)
{
    QXmlStreamReader xml(bytes);
    Node root;
    std::vector<Node*> open{&root};
    qsizetype nodes = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString& name = KnownName(xml.name());
            if (name.isEmpty()) {
                xml.skipCurrentElement();
                break;
            }
            if (open.size() > 64) {
                xml.raiseError(QStringLiteral("elements nested too deep"));
            } else if (++nodes > kMaxNodes) {
                xml.raiseError(QStringLiteral("more than %1 elements").arg(kMaxNodes));
            } else {
                const QStringView ns = xml.namespaceUri();
                open.back()->children.push_back({ns == kDav       ? kDav
                                                 : ns == kCardDav ? kCardDav
                                                                  : ns.toString(),
                                                 name,
                                                 {},
                                                 {}});
                open.push_back(&open.back()->children.back());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            open.back()->text += xml.text();
            break;
        default:
            break;
        }
    }
    ThrowIfBad(xml, url);
    if (root.children.size() != 1)
        throw RolvikError(
            QStringLiteral("The server's answer for %1 is not a WebDAV answer.").arg(url));
    return std::move(root.children.front());
}

// Whether a status line of a propstat or response says success.
bool StatusOk(const QString& status)
{
    return status.isEmpty() || status.contains(QLatin1String(" 200"));
}

// An ETag as the server gave it, or none when it holds a control character: it goes back in an
// If-Match header, where a line break would start a header of the server's choosing.
QByteArray Etag(const QString& text)
{
    const QByteArray etag = text.trimmed().toUtf8();
    for (const char c : etag)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return {};
    return etag;
}

// The cards of a multistatus answer with their address data, handed over one by one as the
// answer is read: an answer holding a whole book is never also held as a tree of its elements.
void ReadCards(const QByteArray& bytes, const QString& book,
               const std::function<bool(const QString&)>& onServer,
               const std::function<void(Card&&)>& take)
{
    // Fed a part at a time: given the whole, the reader decodes all of it to UTF-16 at once
    // (173 MB for an answer of 87).
    constexpr qsizetype kPart = 1 << 20;
    QXmlStreamReader xml;
    qsizetype fed = 0;
    const auto feed = [&] {
        if (fed >= bytes.size())
            return false;
        xml.addData(bytes.mid(fed, kPart));
        fed += kPart;
        return true;
    };
    feed();
    QStringList open; // the names of the elements we are in
    Card card;
    QString href, status, etag, data;
    bool hasData = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (xml.hasError()) {
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
                continue;
            break;
        }
        if (token == QXmlStreamReader::EndDocument)
            break;
        switch (token) {
        case QXmlStreamReader::StartElement: {
            const QStringView ns = xml.namespaceUri();
            const QString name = xml.name().toString();
            if (open.isEmpty() && !(name == QLatin1String("multistatus") && ns == kDav))
                throw RolvikError(
                    QStringLiteral("The server's answer for %1 is not a WebDAV answer.").arg(book));
            if (open.size() > 64) {
                xml.raiseError(QStringLiteral("elements nested too deep"));
                break;
            }
            if (name == QLatin1String("response") && ns == kDav) {
                href.clear();
                card = {};
            } else if (name == QLatin1String("propstat") && ns == kDav) {
                status.clear();
                etag.clear();
                data.clear();
                hasData = false;
            } else if (name == QLatin1String("address-data") && ns == kCardDav) {
                hasData = true;
            }
            open << (ns == kDav || ns == kCardDav ? name : QString());
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QString name = open.isEmpty() ? QString() : open.takeLast();
            if (name == QLatin1String("propstat") && StatusOk(status)) {
                if (!etag.isNull())
                    card.etag = Etag(etag);
                if (hasData)
                    card.data = data.toUtf8();
                data.clear();
            } else if (name == QLatin1String("response")) {
                card.url = NormalUrl(QUrl(book).resolved(QUrl(href.trimmed())).toString());
                if (!card.data.isEmpty() && onServer(card.url))
                    take(std::move(card));
                card = {};
            }
            break;
        }
        case QXmlStreamReader::Characters: {
            if (open.isEmpty())
                break;
            const QString& in = open.last();
            const bool inPropstat = open.contains(QLatin1String("propstat"));
            if (in == QLatin1String("href") && !inPropstat)
                href += xml.text();
            else if (in == QLatin1String("status") && inPropstat)
                status += xml.text();
            else if (in == QLatin1String("getetag"))
                etag += xml.text();
            else if (in == QLatin1String("address-data"))
                data += xml.text();
            break;
        }
        default:
            break;
        }
    }
    ThrowIfBad(xml, book);
}

} // namespace CardDav::Xml
