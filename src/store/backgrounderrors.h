#pragma once

// The table engine does some work of its own in the event loop (a large table's keys are
// read there after its first ones), where no caller waits to hear of an error. Such an error
// goes to one handler, which the program sets at start-up to its error report; without a
// handler it is logged. The cursor that failed stays usable.

#include <exception>
#include <functional>

namespace Store {

using BackgroundErrorHandler = std::function<void(std::exception_ptr error)>;

// An empty handler logs the errors again.
void setBackgroundErrorHandler(BackgroundErrorHandler handler);
// Hands an error to the handler; never throws, whatever the handler does.
void reportBackgroundError(std::exception_ptr error) noexcept;

} // namespace Store
