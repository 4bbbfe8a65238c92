#include "accessory/Xrd07ProcessThread.h"

#include <utility>

Xrd07ProcessThread::Xrd07ProcessThread(Xrd07& link, std::filesystem::path fileName, std::uint8_t direction)
    : link_(link), fileName_(std::move(fileName)), direction_(direction) {
  setName("xrd07");
}

// The transfer cannot be cut short: ending waits for it.
Xrd07ProcessThread::~Xrd07ProcessThread() { waitFor(); }

void Xrd07ProcessThread::Execute() {
  finished = false;
  if (direction_ == kRead) {
    result = link_.readConfig(fileName_);
  } else if (direction_ == kWrite) {
    result = link_.writeConfig(fileName_);
  } else {
    return;  // an unknown direction never finishes
  }
  finished = true;
}
