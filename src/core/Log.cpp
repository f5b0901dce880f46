/*
 * Defines a log category, and words a caught failure by rethrowing it and matching its type.
 */
#include "core/Log.h"

#include "core/Error.h"

#include <exception>

Q_LOGGING_CATEGORY(lcStore, "rolvik.store", QtInfoMsg)

QString CurrentFailure()
{
    try {
        // With no exception being handled, this calls std::terminate.
        throw;
    } catch (const RolvikError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("an unknown failure");
    }
}
