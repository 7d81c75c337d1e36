/*
 * Spreads work over threads by letting each worker take the next block from one atomic counter, so
 * all blocks are handed out however many threads start. forEachBlock() caps the thread count and
 * gives runWorkers() a loop over that counter; runWorkers() uses the calling thread as worker 0
 * and joins the others before it rethrows.
 */
#include "ThreadPool.h"

#include "AvailableCores.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tarnel {

int threadsFor(int requested, std::size_t items) {
  const std::size_t cap = std::min<std::size_t>(static_cast<std::size_t>(availableCores()), items);
  return static_cast<int>(std::max<std::size_t>(1, std::min(static_cast<std::size_t>(std::max(requested, 1)), cap)));
}

int runWorkers(int threads, const std::function<void(int)>& worker) {
  const int wanted = std::max(threads, 1);
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(wanted));
  // An exception leaving a thread's function would end the program, so it is stored. Each worker
  // has its own slot and needs no lock; the lowest-numbered one is rethrown.
  const auto guarded = [&worker, &failed](int t) {
    try {
      worker(t);
    } catch (...) {
      failed[static_cast<std::size_t>(t)] = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  try {
    pool.reserve(static_cast<std::size_t>(wanted - 1));
    for (int t = 1; t < wanted; ++t) pool.emplace_back(guarded, t);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one do the work.
  } catch (const std::bad_alloc&) {
  }
  guarded(0);
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
  return static_cast<int>(pool.size()) + 1;
}

int forEachBlock(std::size_t count, std::size_t block, int threads,
                 const std::function<void(int, std::size_t, std::size_t)>& body) {
  const std::size_t step = std::max<std::size_t>(block, 1);
  std::atomic<std::size_t> next{0};
  // Rounding up counts a short last block: 10 items in blocks of 4 make 3 pieces, [0, 4), [4, 8)
  // and [8, 10).
  return runWorkers(threadsFor(threads, (count + step - 1) / step), [&](int t) {
    try {
      for (std::size_t begin = next.fetch_add(step); begin < count; begin = next.fetch_add(step))
        body(t, begin, std::min(begin + step, count));
    } catch (...) {
      next = count;  // the others stop too
      throw;
    }
  });
}

}  // namespace tarnel
