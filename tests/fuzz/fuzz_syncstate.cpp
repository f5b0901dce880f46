// Any bytes as the state a sync link keeps (Sync/<id>.state): it loads or is refused with an
// error that says so, never a crash; what loads saves and loads back exactly as it was, and a
// second save writes the same bytes.
#include "core/Error.h"
#include "fuzz/FuzzSupport.h"
#include "sync/SyncState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

bool Same(const Sync::State& a, const Sync::State& b)
{
    if (a.book != b.book || a.token != b.token || a.cards.size() != b.cards.size())
        return false;
    for (size_t i = 0; i < a.cards.size(); ++i) {
        const Sync::Known &x = a.cards[i], &y = b.cards[i];
        if (x.url != y.url || x.etag != y.etag || x.uid != y.uid || x.record != y.record ||
            x.local != y.local || x.photo != y.photo || x.photoId != y.photoId)
            return false;
    }
    return true;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NeedApplication();
    QTemporaryDir& dir = FuzzFolder();
    const QString path = dir.path() + QStringLiteral("/1.state");
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "input written");
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Sync::State state;
    try {
        state = Sync::State::Load(path);
    } catch (const RolvikError& e) {
        Check(!e.message().isEmpty(), "a refusal says why");
        return 0;
    }
    const QString again = dir.path() + QStringLiteral("/2.state");
    state.Save(again);
    const Sync::State back = Sync::State::Load(again);
    Check(Same(state, back), "a state saved loads back as it was");
    const QByteArray first = ReadAll(again);
    back.Save(again);
    Check(ReadAll(again) == first, "saving it again writes the same bytes");
    return 0;
}
