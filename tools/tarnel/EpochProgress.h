#pragma once
// The progress line of a training command: the epochs finished over all seed
// models, redrawn every half second by a thread of its own while training
// runs in others.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ProgressLine.h"

class EpochProgress {
 public:
  // totalEpochs: of all seed models; shown = false counts but draws nothing
  // (the trainer's own text goes to the terminal).
  EpochProgress(double totalEpochs, bool shown);
  EpochProgress(const EpochProgress&) = delete;
  EpochProgress& operator=(const EpochProgress&) = delete;
  ~EpochProgress();

  // What training counts its epochs in (TrainSettings::epochsDone).
  std::atomic<long>* counter() { return &epochs_; }
  // Ends the line; further calls do nothing.
  void stop();
  double elapsed() const { return line_.elapsed(); }

 private:
  std::atomic<long> epochs_{0};
  tarnel::ProgressLine line_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool finished_ = false;
  std::thread display_;
};
