#include "ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

// However many threads are asked for, every item is done once, and no more
// threads run than the cores or the blocks.
TEST(ThreadPool, EachItemOnceWithThreadsCapped) {
  const struct {
    std::size_t items, block;
    int threads;
  } cases[] = {{0, 1, 4}, {1, 1, 1000000}, {100, 16, 3}, {1000, 1, 4096}, {7, 100, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    std::vector<std::atomic<int>> done(c.items);
    const int ran = tarnel::forEachBlock(c.items, c.block, c.threads, [&](int, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) ++done[i];
    });
    for (const std::atomic<int>& d : done) EXPECT_EQ(d.load(), 1);
    EXPECT_GE(ran, 1);
    EXPECT_LE(ran, tarnel::availableCores());
    EXPECT_LE(static_cast<std::size_t>(ran), std::max<std::size_t>(1, (c.items + c.block - 1) / c.block));
  }
}

// What a worker throws reaches the caller, once every worker has ended.
TEST(ThreadPool, AWorkersFailureIsThrownInTheCaller) {
  EXPECT_THROW(tarnel::forEachBlock(1000, 1, 4,
                                    [](int, std::size_t begin, std::size_t) {
                                      if (begin == 10) throw std::runtime_error("no");
                                    }),
               std::runtime_error);
}
