#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

// HTTP as a CardDAV client speaks it: any method, headers and body; no redirect is followed
// here, so that the caller decides where credentials may go.
struct HttpRequest {
    QByteArray method;
    QString url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Asked several times a second while the answer is awaited: true stops the request (Send
    // then throws), so that Cancel acts at once, not after a slow answer.
    std::function<bool()> cancelled = {};
};

struct HttpReply {
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;
    // The first header of that name (lower case), or an empty array.
    QByteArray Header(const char* name) const
    {
        for (const auto& [key, value] : headers)
            if (key == name)
                return value;
        return {};
    }
};

class Http
{
  public:
    virtual ~Http() = default;
    // Sends the request and waits for the answer. Any status is an answer; throws RolvikError
    // naming the server when there is none: no connection, no sign of life in time, no whole
    // answer in time however it trickles, an answer larger than the cap, a certificate that
    // does not verify (never accepted silently), or the request cancelled.
    virtual HttpReply Send(const HttpRequest& request) = 0;
};
