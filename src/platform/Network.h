#pragma once

#include <QString>

// The internet, as the update check needs it.
class Network
{
  public:
    virtual ~Network() = default;
    // Whether a connection exists (or cannot be told: then the download decides).
    virtual bool Connected() const = 0;
    // A plain GET of the address into the file. Throws RolvikError saying what failed (no
    // answer in time, an error status, an answer larger than the cap, a file that cannot be
    // written).
    virtual void DownloadToFile(const QString& url, const QString& path) = 0;
};
