/*
 * Holds the one handler for errors from the table engine's background work and hands each error to
 * it, falling back to logging the exception's message when no handler is set or the handler itself
 * throws.
 */
#include "backgrounderrors.h"

#include <QtGlobal>

namespace Store {

namespace {

BackgroundErrorHandler &handler()
{
    static BackgroundErrorHandler installed;
    return installed;
}

} // namespace

void setBackgroundErrorHandler(BackgroundErrorHandler handler)
{
    Store::handler() = std::move(handler);
}

void reportBackgroundError(std::exception_ptr error) noexcept
{
    // An exception thrown by the handler lands in the same catch clauses and is logged, so nothing
    // escapes the noexcept function.
    try {
        if (handler()) {
            handler()(error);
            return;
        }
        std::rethrow_exception(error);
    } catch (const std::exception &unreported) {
        qWarning("%s", unreported.what());
    } catch (...) {
        qWarning("An error of unknown kind in the table engine's background work");
    }
}

} // namespace Store
