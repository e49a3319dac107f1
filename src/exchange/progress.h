#pragma once

// Long work on the collection as a whole tells how far it has come and can be cancelled.

#include <QtGlobal>

#include <algorithm>
#include <functional>

namespace Exchange {

// The user cancelled the work; what was half-made is gone.
class Cancelled
{
};

// Told after each step with the steps done and the steps in all; returns false to cancel.
using Progress = std::function<bool(int done, int total)>;

// `done` of `total` as the same share of `span` (rounded down; none of an empty total): the
// progress of one part of a longer work, counted within the whole.
inline int scaled(int done, int total, int span)
{
    return int(qint64(done) * span / std::max(total, 1));
}

// Reports a finished step; throws Cancelled when the user has cancelled.
inline void advance(const Progress &progress, int done, int total)
{
    if (progress && !progress(done, total))
        throw Cancelled();
}

} // namespace Exchange
