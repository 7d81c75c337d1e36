#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "General.h"

AtomicFile::AtomicFile(std::string path, std::ios::openmode mode)
    : path_(std::move(path)), temp_(path_ + ".tmp") {
  out_.open(temp_, mode | std::ios::out | std::ios::trunc);
  opened_ = out_.is_open();
}

AtomicFile::~AtomicFile() {
  if (!committed_) {
    if (out_.is_open()) out_.close();
    std::remove(temp_.c_str());
  }
}

void AtomicFile::commit() {
  if (!opened_) fatal("CANNOT WRITE " + path_ + "\n");
  if (out_.is_open()) out_.flush();
  const bool writeFailed = out_.fail();
  if (out_.is_open()) out_.close();
  if (writeFailed || out_.fail()) {
    const std::string reason = errno != 0 ? std::strerror(errno) : "write failed";
    std::remove(temp_.c_str());
    committed_ = true;
    fatal("CANNOT WRITE " + path_ + ": " + reason + "\n");
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(temp_.c_str());
    committed_ = true;
    fatal("CANNOT WRITE " + path_ + ": " + reason + "\n");
  }
  committed_ = true;
}
