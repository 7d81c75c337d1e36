#pragma once
// Runs work on several threads. Never more threads than the cores or the
// pieces of work, and a thread the system will not start (its limit on
// threads or memory) is not an error: the threads already running share what
// it would have done.

#include <cstddef>
#include <functional>

#include "AvailableCores.h"

namespace tarnel {

// The threads worth starting for `items` pieces of work when `requested` were
// asked for: at least 1, at most the cores and the items.
int threadsFor(int requested, std::size_t items);

// Calls worker(t) for t = 0 .. threads-1, t = 0 on the calling thread, the
// others on threads of their own, and waits for them. Workers must take their
// work from a shared counter (not decide it by t), since fewer may run than
// asked. Returns how many ran. What a worker throws is thrown here once all
// have ended; the others should stop early (see forEachBlock).
int runWorkers(int threads, const std::function<void(int)>& worker);

// Hands out the blocks [begin, end) of [0, count), `block` items each, to up
// to `threads` workers (threadsFor caps them) as they come free; body(t,
// begin, end) runs on worker t. After a throw no further block is handed out.
// Returns how many workers ran.
int forEachBlock(std::size_t count, std::size_t block, int threads,
                 const std::function<void(int, std::size_t, std::size_t)>& body);

}  // namespace tarnel
