/*
 * Runs a thread that wakes every half second to redraw the epoch count, until stop sets the flag,
 * joins the thread and finishes the line.
 */
#include "EpochProgress.h"

#include <chrono>
#include <system_error>

EpochProgress::EpochProgress(double totalEpochs, bool shown) {
  try {
    display_ = std::thread([this, totalEpochs, shown]() {
      std::unique_lock<std::mutex> hold(lock_);
      while (!wake_.wait_for(hold, std::chrono::milliseconds(500), [this] { return finished_; }))
        if (shown) line_.show(static_cast<double>(epochs_.load()), totalEpochs, "epochs");
    });
  } catch (const std::system_error&) {
    // No thread to spare for the progress line: the work goes on without it.
  }
}

EpochProgress::~EpochProgress() { stop(); }

void EpochProgress::stop() {
  // Covers a second call, the destructor after an explicit stop, and a thread that could not be
  // started.
  if (!display_.joinable()) return;
  {
    // Setting the flag under the lock keeps the thread from testing it and then missing the
    // wake-up, which would hold up the join for as long as half a second.
    const std::lock_guard<std::mutex> hold(lock_);
    finished_ = true;
  }
  wake_.notify_all();
  display_.join();
  line_.finish();
}
