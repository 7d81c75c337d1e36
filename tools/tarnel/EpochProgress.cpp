#include "EpochProgress.h"

#include <chrono>

EpochProgress::EpochProgress(double totalEpochs, bool shown) {
  display_ = std::thread([this, totalEpochs, shown]() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!wake_.wait_for(hold, std::chrono::milliseconds(500), [this] { return finished_; }))
      if (shown) line_.show(static_cast<double>(epochs_.load()), totalEpochs, "epochs");
  });
}

EpochProgress::~EpochProgress() { stop(); }

void EpochProgress::stop() {
  if (!display_.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    finished_ = true;
  }
  wake_.notify_all();
  display_.join();
  line_.finish();
}
