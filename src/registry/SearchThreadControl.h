#pragma once

// The controls of a search UDP thread ("sending" or "receiving") that the
// search engine and the search dialogs use while the thread runs. The thread
// implements them with atomics: they are written on the window thread and
// read by the UDP thread without a lock. The method names differ from the
// thread's own field names so that the thread class can implement this
// interface directly.

#include <cstdint>
#include <string>
#include <vector>

// The thread's searchMode: where its periodic request goes and which device
// table the replies it takes in go to.
namespace SearchMode {
constexpr std::uint8_t broadcast = 0;    // 255.255.255.255 -> mainTable
constexpr std::uint8_t oneAddress = 1;   // targetAddress -> directedTable
constexpr std::uint8_t addressList = 2;  // targetList -> directedTable
}  // namespace SearchMode

class SearchThreadControl {
 public:
  virtual ~SearchThreadControl() = default;

  // 1: send the search request at once and then every 2 s; 0: stop sending.
  virtual void update(int value) = 0;
  // One search request at the thread's next cycle, whether or not it sends
  // periodically; it leaves no sending on behind it.
  virtual void sendOnce() = 0;
  virtual void setReceiveEnabled(bool enabled) = 0;
  virtual void setSearchMode(std::uint8_t mode) = 0;
  // Set before update(1): the thread reads them only while it sends.
  virtual void setTargetAddress(const std::string& address) = 0;
  virtual void setTargetList(const std::vector<std::string>& addresses) = 0;

  // The thread's listSent flag: set when a send over the target list has
  // gone through the whole list.
  virtual bool isListSent() const = 0;
  // The thread's replySeen flag: set whenever a valid search reply has been
  // handed on.
  virtual bool isReplySeen() const = 0;
  virtual void clearReplySeen() = 0;
};
