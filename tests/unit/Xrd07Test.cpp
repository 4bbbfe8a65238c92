// The accessory link's rules against a scripted serial line: the frame's
// padding and length, the checks of a received frame, the loose reset
// acknowledgement, the silent connect, the size limit before the port.

#include <gtest/gtest.h>
#include <zlib.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "accessory/Xrd07.h"
#include "accessory/Xrd07Failure.h"
#include "protocol/Xrd07Frame.h"
#include "support/TempFolder.h"

namespace {

// Answers each read with the next scripted chunk (nothing when they run
// out) and records every byte written.
class ScriptedLine : public platform::SerialLink {
 public:
  // Each readTimed consumes one whole chunk: bytes beyond maximum are dropped, not kept for the
  // next read, and an empty chunk reads as 0 bytes, the same as running out. written gathers every
  // byte of every write in order.
  std::deque<std::vector<std::uint8_t>> answers;
  std::vector<std::uint8_t> written;
  bool opened = false;

  // open ignores the port name, marks the line open and always succeeds; the settings calls that
  // follow succeed without effect.
  bool open(const std::string&) override { return opened = true; }
  bool flush(platform::SerialFlush) override { return true; }
  bool setLine(const platform::SerialLineSettings&) override { return true; }
  bool setReadTimeouts(int, int) override { return true; }
  bool setWriteTimeout(int) override { return true; }
  int write(const std::uint8_t* bytes, std::size_t count) override {
    written.insert(written.end(), bytes, bytes + count);
    return static_cast<int>(count);
  }
  // read ignores timeouts and delegates, so both kinds of read take from the same script.
  int read(std::uint8_t* buffer, std::size_t maximum) override { return readTimed(buffer, maximum, 0, 0); }
  int readTimed(std::uint8_t* buffer, std::size_t maximum, int, int) override {
    if (answers.empty()) return 0;
    std::vector<std::uint8_t> next = answers.front();
    answers.pop_front();
    const std::size_t count = std::min(maximum, next.size());
    std::copy_n(next.begin(), count, buffer);
    return static_cast<int>(count);
  }
  // Single characters land in written exactly as block writes do, so the tests compare one byte
  // sequence.
  bool writeChar(std::uint8_t character) override { return write(&character, 1) == 1; }
  void discardInput() override {}
  void close() override { opened = false; }
  bool isOpen() const override { return opened; }
  std::string errorText() const override { return {}; }
  int errorCode() const override { return 0; }
};

// Zero pauses keep the tests from sleeping; every other setting keeps its default.
Xrd07Settings quickSettings() {
  Xrd07Settings settings;
  settings.resetPauseMs = 0;
  settings.unlockPauseMs = 0;
  return settings;
}

// line points at the ScriptedLine that link owns; it is valid only while link lives.
struct LinkUnderTest {
  ScriptedLine* line;
  std::unique_ptr<Xrd07> link;
};

// The raw pointer is taken before ownership moves into Xrd07, because the unique_ptr is empty
// after the move.
LinkUnderTest makeLink() {
  auto line = std::make_unique<ScriptedLine>();
  ScriptedLine* raw = line.get();
  return {raw, std::make_unique<Xrd07>("/dev/ttyTEST", quickSettings(), std::move(line))};
}

// Padding runs one to four zero bytes and is never 0: 100 gets 4 to reach 104, 103 gets 1, and 0
// gets 4. The field at offset 0 counts data plus padding, offset 4 holds 32, the frame is 32 bytes
// longer than that length, and bytes 8 to 11 hold "ZIVS".
TEST(Xrd07FrameTest, PadsOneToFourBytesAndCountsThemInTheLength) {
  const struct {
    std::size_t compressed;
    std::size_t padding;
    std::uint32_t length;
  } cases[] = {{100, 4, 104}, {101, 3, 104}, {102, 2, 104}, {103, 1, 104}, {0, 4, 4}, {65504, 4, 65508}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compressed);
    EXPECT_EQ(xrd07::framePadding(c.compressed), c.padding);
    const std::vector<std::uint8_t> frame = xrd07::buildFrame(std::vector<std::uint8_t>(c.compressed, 0xA5));
    ASSERT_EQ(frame.size(), 32 + c.length);
    EXPECT_EQ(xrd07::readLittleEndian32(frame.data()), c.length);
    EXPECT_EQ(xrd07::readLittleEndian32(frame.data() + 4), 32u);
    EXPECT_EQ(std::string(frame.begin() + 8, frame.begin() + 12), "ZIVS");
    EXPECT_TRUE(std::all_of(frame.end() - static_cast<std::ptrdiff_t>(c.padding), frame.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

// Worked: the words read as 1, 0xFFFFFFFF and 0x100; 1 alone is 1, adding 0xFFFFFFFF wraps to 0,
// and adding 0x100 gives 0x100.
TEST(Xrd07FrameTest, ChecksumAddsLittleEndianWordsModulo2To32) {
  const std::uint8_t words[] = {0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00};
  EXPECT_EQ(xrd07::frameChecksum(words, 4), 1u);
  EXPECT_EQ(xrd07::frameChecksum(words, 8), 0u);  // wraps around
  EXPECT_EQ(xrd07::frameChecksum(words, 12), 0x100u);
}

// Byte 40 lies past the 32-byte header in the data, so only the checksum catches the flip. A
// length of 1000 exceeds the 50 data bytes plus padding, 0x1A bytes past the declared length are
// ignored, and 31 bytes is one short of a header.
TEST(Xrd07FrameTest, ParserRefusesWhatDoesNotHold) {
  std::vector<std::uint8_t> good = xrd07::buildFrame(std::vector<std::uint8_t>(50, 7));
  std::vector<std::uint8_t> flipped = good;
  flipped[40] ^= 0x10;
  std::vector<std::uint8_t> oversized = good;
  xrd07::writeLittleEndian32(oversized.data(), 1000);
  std::vector<std::uint8_t> padded = good;
  padded.insert(padded.end(), 60, 0x1A);  // XMODEM's padding after the frame
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    xrd07::FrameCheck check;
  } cases[] = {{"good", good, xrd07::FrameCheck::good},
               {"padded", padded, xrd07::FrameCheck::good},
               {"flipped bit", flipped, xrd07::FrameCheck::checksumMismatch},
               {"length beyond data", oversized, xrd07::FrameCheck::lengthBeyondData},
               {"header only in part", std::vector<std::uint8_t>(good.begin(), good.begin() + 31),
                xrd07::FrameCheck::tooShort}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xrd07::parseFrame(c.bytes.data(), c.bytes.size()).check, c.check);
  }
}

// Byte 33 is data, so the flip is a checksum failure. An oversized length and an empty input both
// end as openFile with the same message. errorText must also be non-empty, and out.ini is never
// created.
TEST(Xrd07Test, ReceivedFrameFailuresNameTheirReason) {
  testing_support::TempFolder folder("xrd07-take");
  std::vector<std::uint8_t> flipped = xrd07::buildFrame(std::vector<std::uint8_t>(40, 3));
  flipped[33] ^= 0x01;
  std::vector<std::uint8_t> oversized = xrd07::buildFrame(std::vector<std::uint8_t>(40, 3));
  xrd07::writeLittleEndian32(oversized.data(), 0x7FFFFFF0);
  const struct {
    const char* name;
    std::vector<std::uint8_t> received;
    int id;
    std::string shown;
  } cases[] = {{"flipped bit", flipped, Xrd07Failure::fileChecksum, "File checksum error."},
               {"length field beyond what arrived", oversized, Xrd07Failure::openFile, "Open received file failed."},
               {"nothing received", {}, Xrd07Failure::openFile, "Open received file failed."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkUnderTest under = makeLink();
    EXPECT_EQ(under.link->takeFrame(c.received, folder.path() / "out.ini"), -1);
    EXPECT_EQ(under.link->errorId(), c.id);
    EXPECT_EQ(under.link->failureReason(), c.shown);
    EXPECT_FALSE(under.link->errorText().empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.ini"));
  }
}

// What the accessory hands back decompresses to at most 500,000 bytes: one
// byte more is a failure with its reason, and nothing is written that a
// restore could send to a device as if it were whole.
TEST(Xrd07Test, AConfigurationBeyondTheCutIsRefusedNotTruncated) {
  testing_support::TempFolder folder("xrd07-cut");
  // frameOf gzips plainSize copies of 'c' and frames the result. A run of one byte compresses to a
  // small frame, so the plain-size cut, not the frame limit, is what is tested.
  const auto frameOf = [&](std::size_t plainSize) {
    const auto gz = folder.path() / "plain.gz";
    gzFile out = gzopen(gz.c_str(), "wb9");
    const std::string plain(plainSize, 'c');
    gzwrite(out, plain.data(), static_cast<unsigned>(plain.size()));
    gzclose(out);
    const std::string bytes = testing_support::readFile(gz);
    return xrd07::buildFrame(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  };
  LinkUnderTest whole = makeLink();
  // The limit is inclusive: exactly kMaxPlainSize bytes are accepted and written in full.
  ASSERT_EQ(whole.link->takeFrame(frameOf(Xrd07::kMaxPlainSize), folder.path() / "whole.ini"), 0);
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "whole.ini"), Xrd07::kMaxPlainSize);

  LinkUnderTest beyond = makeLink();
  EXPECT_EQ(beyond.link->takeFrame(frameOf(Xrd07::kMaxPlainSize + 1), folder.path() / "beyond.ini"), -1);
  EXPECT_EQ(beyond.link->errorId(), Xrd07Failure::uncompress);
  // The limit's wording is expected in systemReason; errorId alone marks the failure as
  // uncompress.
  EXPECT_NE(beyond.link->systemReason().find("larger than 500000 bytes"), std::string::npos)
      << beyond.link->systemReason();
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "beyond.ini"));
}

// A reset passes with the pair one byte late, or with only its first or only its second byte in
// place. Only an answer with neither fails as invalidReset, and no answer at all is receiveReset.
// Every case writes the same two-byte request.
TEST(Xrd07Test, ResetAnswersAreReadLoosely) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> answer;
    int result;
    int id;
  } cases[] = {{"exact pair", {0x55, 0xAA}, 0, 0},
               {"pair one byte late", {0x00, 0x55, 0xAA}, 0, 0},
               {"second byte right, first wrong", {0x12, 0xAA}, 0, 0},
               {"first byte right, second wrong", {0x55, 0x12}, 0, 0},
               {"neither", {0x12, 0x34, 0x56, 0x78}, -1, Xrd07Failure::invalidReset},
               {"no answer", {}, -1, Xrd07Failure::receiveReset}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkUnderTest under = makeLink();
    if (!c.answer.empty()) under.line->answers.push_back(c.answer);
    ASSERT_EQ(under.link->openPort(), 0);
    EXPECT_EQ(under.link->resetAccessory(), c.result);
    EXPECT_EQ(under.link->errorId(), c.id);
    EXPECT_EQ(under.line->written, (std::vector<std::uint8_t>{0xDC, 0x01}));
  }
  // The message is checked once, separately, on a two-byte answer matching neither byte.
  LinkUnderTest neither = makeLink();
  neither.line->answers.push_back({0x12, 0x34});
  neither.link->openPort();
  neither.link->resetAccessory();
  EXPECT_EQ(neither.link->failureReason(), "Invalid data format from XRD-07.");
}

// Any byte read after the connect request fails as readConnect, the reset pair included; every
// case writes the same two bytes.
TEST(Xrd07Test, ConnectPassesOnlyOnSilence) {
  const struct {
    const char* name;
    std::vector<std::vector<std::uint8_t>> answers;
    int result;
    int id;
  } cases[] = {{"silence", {}, 0, 0},
               {"one byte", {{0x00}}, -1, Xrd07Failure::readConnect},
               {"the reset pair again", {{0x55, 0xAA}}, -1, Xrd07Failure::readConnect}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkUnderTest under = makeLink();
    under.line->answers.assign(c.answers.begin(), c.answers.end());
    ASSERT_EQ(under.link->openPort(), 0);
    EXPECT_EQ(under.link->connectAccessory(), c.result);
    EXPECT_EQ(under.link->errorId(), c.id);
    EXPECT_EQ(under.line->written, (std::vector<std::uint8_t>{0xDE, 0xDE}));
  }
}

TEST(Xrd07Test, OversizedCompressedDataIsRefusedBeforeThePort) {
  // 65505 is one past 65504, the largest size the frame test builds. Both sizes fail before
  // openPort, so nothing is written and the line never opens.
  for (const std::size_t size : {std::size_t{65505}, std::size_t{70000}}) {
    SCOPED_TRACE(size);
    LinkUnderTest under = makeLink();
    EXPECT_EQ(under.link->sendFrame(std::vector<std::uint8_t>(size, 1)), -1);
    EXPECT_EQ(under.link->errorId(), Xrd07Failure::frameTooLarge);
    EXPECT_EQ(under.link->failureReason(), "Incorrect file size");
    EXPECT_TRUE(under.line->written.empty());
    EXPECT_FALSE(under.line->opened);
  }
}

// A folder given as the file to write is a file that cannot be opened: a
// failure with its reason, nothing on the port (it used to end the program).
TEST(Xrd07Test, AFolderAsTheFileToWriteIsRefusedBeforeThePort) {
  testing_support::TempFolder folder("xrd07-folder");
  LinkUnderTest under = makeLink();
  // The folder path fails as openFile, and the empty written buffer shows the port was not used.
  EXPECT_EQ(under.link->writeConfig(folder.path()), -1);
  EXPECT_EQ(under.link->errorId(), Xrd07Failure::openFile);
  EXPECT_TRUE(under.line->written.empty());
}

TEST(Xrd07Test, WriteRequestNeedsTheAcknowledgementByte) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> ack;
  } cases[] = {{"wrong byte", {0x15}}, {"nothing", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkUnderTest under = makeLink();
    // Answers are consumed in order: the reset pair, an empty chunk that reads as silence for the
    // connect, then the acknowledgement or nothing. A wrong byte and no byte both fail as
    // readDataTag.
    under.line->answers.push_back({0x55, 0xAA});  // reset
    under.line->answers.push_back({});             // connect: silence
    if (!c.ack.empty()) under.line->answers.push_back(c.ack);
    EXPECT_EQ(under.link->sendFrame(std::vector<std::uint8_t>(10, 1)), -1);
    EXPECT_EQ(under.link->errorId(), Xrd07Failure::readDataTag);
    // Reset, connect, write request; no unlock sequence.
    EXPECT_EQ(under.line->written, (std::vector<std::uint8_t>{0xDC, 0x01, 0xDE, 0xDE, 0xDA, 0x0E}));
  }
}

TEST(Xrd07Test, BufferFolderIsPrivateAndGoesWithTheLink) {
  testing_support::TempFolder folder("xrd07-buffers");
  std::filesystem::path buffers;
  {
    LinkUnderTest under = makeLink();
    // takeFrame fails on empty input, yet the link then reports a buffer folder outside the
    // working directory, open to its owner only.
    under.link->takeFrame({}, folder.path() / "out.ini");
    buffers = under.link->bufferFolder();
    ASSERT_FALSE(buffers.empty());
    EXPECT_NE(buffers.parent_path(), std::filesystem::current_path());
    EXPECT_EQ(std::filesystem::status(buffers).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
  }
  // The folder is expected gone once the link is destroyed at the end of the block above.
  EXPECT_FALSE(std::filesystem::exists(buffers));
}

}  // namespace
