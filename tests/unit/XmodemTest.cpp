// XMODEM against lrzsz over a pseudo-terminal pair: lrzsz's sx sends to our
// receiver (128- and 1K blocks), our sender sends to lrzsz's rx (CRC and
// checksum), and both ends give up on a silent peer with a reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Xmodem.h"
#include "support/SerialPeer.h"
#include "support/TempFolder.h"

namespace {

using testing_support::SerialPeer;
using testing_support::TempFolder;

bool lrzszInstalled() { return std::filesystem::exists("/usr/bin/sx") && std::filesystem::exists("/usr/bin/rx"); }

std::vector<std::uint8_t> patternBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // Every byte value, control bytes of the protocol included.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `received` is `sent` followed by nothing but SUB padding of less than one
// block (an empty file may arrive as one block of padding).
void expectSameApartFromPadding(const std::vector<std::uint8_t>& sent, const std::vector<std::uint8_t>& received,
                                std::size_t blockSize) {
  ASSERT_GE(received.size(), sent.size());
  EXPECT_LT(received.size() - sent.size(), sent.empty() ? blockSize + 1 : blockSize);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), received.begin()));
  EXPECT_TRUE(std::all_of(received.begin() + static_cast<std::ptrdiff_t>(sent.size()), received.end(),
                          [](std::uint8_t b) { return b == platform::xmodem::SUB; }));
}

const std::size_t kSizes[] = {0, 1, 128, 1024, 70000};

// A sender that never ends: it offers block 1 again and again, or ever new
// blocks, each whole and correct.
class EndlessSender : public platform::ByteLink {
 public:
  explicit EndlessSender(bool repeatsTheFirstBlock) : repeats_(repeatsTheFirstBlock) {}
  int write(const std::uint8_t*, std::size_t count) override { return static_cast<int>(count); }
  int readTimed(std::uint8_t* buffer, std::size_t maximum, int, int) override {
    if (pending_.empty()) pending_ = block(repeats_ ? 1 : next_++);
    const std::size_t count = std::min(maximum, pending_.size());
    std::copy_n(pending_.begin(), count, buffer);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<int>(count);
  }
  void discardInput() override { pending_.clear(); }

 private:
  static std::vector<std::uint8_t> block(std::uint8_t number) {
    std::vector<std::uint8_t> bytes{platform::xmodem::SOH, number, static_cast<std::uint8_t>(0xFF - number)};
    bytes.insert(bytes.end(), 128, 0x41);
    const std::uint16_t crc = platform::xmodemCrc16(bytes.data() + 3, 128);
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return bytes;
  }

  bool repeats_;
  std::uint8_t next_ = 1;
  std::vector<std::uint8_t> pending_;
};

// What the accessory sends is outside input: a sender that repeats a block
// or never stops is given up on with a reason, within bounds.
TEST(XmodemTest, AnEndlessSenderIsGivenUpOn) {
  platform::XmodemLimits limits;
  limits.maxRetries = 5;
  limits.maxBytes = 128 * 40;
  const struct {
    bool repeats;
    const char* reason;
  } cases[] = {{true, "repeats of block 1"}, {false, "more than 5120 bytes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EndlessSender sender(c.repeats);
    std::vector<std::uint8_t> received;
    const platform::XmodemOutcome got = platform::xmodemReceive(sender, received, limits);
    EXPECT_FALSE(got.ok);
    EXPECT_NE(got.reason.find(c.reason), std::string::npos) << got.reason;
    EXPECT_LE(received.size(), limits.maxBytes);
  }
}

TEST(XmodemTest, ReceivesWhatSxSendsIn128And1024ByteBlocks) {
  if (!lrzszInstalled()) GTEST_SKIP() << "lrzsz (sx, rx) is not installed: scripts/install-deps test";
  for (const bool oneK : {false, true}) {
    for (const std::size_t size : kSizes) {
      SCOPED_TRACE("size " + std::to_string(size) + (oneK ? " 1K" : " 128"));
      TempFolder folder("xmodem-sx");
      const std::vector<std::uint8_t> sent = patternBytes(size);
      writeBytes(folder.path() / "file", sent);
      SerialPeer peer;
      ASSERT_TRUE(peer.ready());
      std::vector<std::string> command = {"sx", "-q", "-b"};
      if (oneK) command.push_back("-k");
      // lrzsz takes no folder in a file name here: it runs in the folder.
      command.push_back("file");
      ASSERT_TRUE(peer.start(command, folder.path().string()));
      std::vector<std::uint8_t> received;
      const platform::XmodemOutcome outcome = platform::xmodemReceive(peer, received);
      EXPECT_TRUE(outcome.ok) << outcome.reason;
      EXPECT_TRUE(outcome.usedCrc);
      EXPECT_EQ(peer.wait(), 0);
      expectSameApartFromPadding(sent, received, oneK && size >= 1024 ? 1024 : 128);
    }
  }
}

TEST(XmodemTest, SendsToRxAskingForCrcOrChecksum) {
  if (!lrzszInstalled()) GTEST_SKIP() << "lrzsz (sx, rx) is not installed: scripts/install-deps test";
  for (const bool crc : {true, false}) {
    for (const std::size_t size : kSizes) {
      SCOPED_TRACE("size " + std::to_string(size) + (crc ? " CRC" : " checksum"));
      TempFolder folder("xmodem-rx");
      const std::vector<std::uint8_t> sent = patternBytes(size);
      SerialPeer peer;
      ASSERT_TRUE(peer.ready());
      std::vector<std::string> command = {"rx", "-q", "-b"};
      if (crc) command.push_back("-c");
      // lrzsz takes no folder in a file name here: it runs in the folder.
      command.push_back("file");
      ASSERT_TRUE(peer.start(command, folder.path().string()));
      const platform::XmodemOutcome outcome = platform::xmodemSend(peer, sent);
      EXPECT_TRUE(outcome.ok) << outcome.reason;
      EXPECT_EQ(outcome.usedCrc, crc);
      EXPECT_EQ(peer.wait(), 0);
      expectSameApartFromPadding(sent, readBytes(folder.path() / "file"), 128);
    }
  }
}

TEST(XmodemTest, SilentPeerEndsEitherSideWithAReason) {
  platform::XmodemLimits limits;
  limits.startWaitMs = 50;
  limits.blockWaitMs = 50;
  limits.byteGapMs = 20;
  limits.maxRetries = 2;
  limits.startAttempts = 4;
  {
    SerialPeer silent;
    ASSERT_TRUE(silent.ready());
    const platform::XmodemOutcome sent = platform::xmodemSend(silent, patternBytes(300), limits);
    EXPECT_FALSE(sent.ok);
    EXPECT_NE(sent.reason.find("no receiver"), std::string::npos) << sent.reason;
  }
  {
    SerialPeer silent;
    ASSERT_TRUE(silent.ready());
    std::vector<std::uint8_t> received;
    const platform::XmodemOutcome got = platform::xmodemReceive(silent, received, limits);
    EXPECT_FALSE(got.ok);
    EXPECT_NE(got.reason.find("never started"), std::string::npos) << got.reason;
  }
}

}  // namespace
