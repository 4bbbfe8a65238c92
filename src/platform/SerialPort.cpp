/*
 * Wraps a POSIX terminal descriptor as a serial line. open takes exclusive use, setLine puts the
 * line in raw 8N1 mode, and reads and writes run on the non-blocking descriptor with their own
 * deadlines, waited out with poll through waitFor. Each failing call stores a message and
 * errno-style code through fail, which callers read back with errorText and errorCode. The time
 * limits set by setReadTimeouts and setWriteTimeout stay in fields and apply to later read and
 * write calls, while readTimed takes them per call. close ends exclusive use, closes, and leaves
 * the descriptor at -1, which read, write and discardInput check.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The remaining wait is clamped at 0 because a negative poll time-out would wait forever. For
// example, a deadline passed 30 ms ago gives 0, so poll returns at once.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on the descriptor: 1 ready, 0 time-out, -1 failure
// (errno set). Signals do not shorten the wait.
int waitFor(int descriptor, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{descriptor, events, 0};
    const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
    // After a signal the wait restarts, but the time is recomputed from the same deadline, so the
    // total wait never grows.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready;
    // An error or invalid descriptor becomes an EIO failure, so callers stop instead of writing or
    // reading again.
    if (entry.revents & (POLLERR | POLLNVAL)) {
      errno = EIO;
      return -1;
    }
    return 1;
  }
}

// Adds a hint to strerror's text when the failure is a permission one.
std::string systemReason(int code) {
  std::string reason = std::strerror(code);
  if (code == EACCES || code == EPERM) {
    reason += " (the user must be in the dialout group to use serial ports)";
  }
  return reason;
}

}  // namespace

// Any speed not listed gives 0. For example, 14400 gives 0, and setLine turns that into an EINVAL
// failure.
unsigned serialSpeedConstant(int baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return 0;
  }
}

SerialPort::~SerialPort() { close(); }

// No exclusive use is asked for and no line settings are applied here; the object owns the
// descriptor from now on.
SerialPort SerialPort::adopt(int descriptor) {
  SerialPort port;
  port.descriptor_ = descriptor;
  return port;
}

// The source is left at -1, so its destructor closes nothing; its time limits and last error come
// along.
SerialPort::SerialPort(SerialPort&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      firstByteMs_(other.firstByteMs_),
      gapMs_(other.gapMs_),
      writeTimeoutMs_(other.writeTimeoutMs_),
      errorText_(std::move(other.errorText_)),
      errorCode_(other.errorCode_) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    // The current descriptor is closed first so it is not lost when the other one replaces it.
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    firstByteMs_ = other.firstByteMs_;
    gapMs_ = other.gapMs_;
    writeTimeoutMs_ = other.writeTimeoutMs_;
    errorText_ = std::move(other.errorText_);
    errorCode_ = other.errorCode_;
  }
  return *this;
}

bool SerialPort::fail(const std::string& what, int code) {
  errorCode_ = code;
  errorText_ = what + ": " + systemReason(code);
  return false;
}

bool SerialPort::open(const std::string& path) {
  close();
  // O_NONBLOCK makes reads and writes return EAGAIN instead of blocking, so every time limit comes
  // from waitFor. O_NOCTTY keeps the port from becoming the controlling terminal.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return fail("cannot open " + path, errno);
  // errno is saved before ::close, which may change it.
  if (::ioctl(descriptor, TIOCEXCL) != 0) {
    const int code = errno;
    ::close(descriptor);
    return fail("cannot have " + path + " for this program alone", code);
  }
  descriptor_ = descriptor;
  return true;
}

bool SerialPort::flush(SerialFlush which) {
  // Any value other than input or output flushes both queues.
  const int queue = which == SerialFlush::input ? TCIFLUSH : which == SerialFlush::output ? TCOFLUSH : TCIOFLUSH;
  if (::tcflush(descriptor_, queue) != 0) return fail("flush", errno);
  return true;
}

bool SerialPort::setLine(const SerialLineSettings& settings) {
  const speed_t speed = serialSpeedConstant(settings.baud);
  // A speed with no constant is refused before the port is touched.
  if (speed == 0) return fail("speed " + std::to_string(settings.baud), EINVAL);
  termios mode{};
  if (::tcgetattr(descriptor_, &mode) != 0) return fail("read the line settings", errno);
  ::cfmakeraw(&mode);
  // Size, parity, two stop bits and hardware flow control are cleared. The next line then sets 8
  // bits, ignores the modem lines (CLOCAL) and enables the receiver.
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  mode.c_cflag |= CS8 | CLOCAL | CREAD;
  // Without software flow control, XON and XOFF bytes pass through as data.
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // The descriptor is non-blocking and the time limits are ours (poll);
  // VMIN 1 makes an empty line read EAGAIN, so that 0 means the end.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (::cfsetispeed(&mode, speed) != 0 || ::cfsetospeed(&mode, speed) != 0) return fail("set the speed", errno);
  // TCSANOW applies the settings at once, without waiting for pending output to drain.
  if (::tcsetattr(descriptor_, TCSANOW, &mode) != 0) return fail("set the line settings", errno);
  return true;
}

bool SerialPort::setReadTimeouts(int firstByteMs, int gapMs) {
  // A negative value is refused and the old values stay. Zero is allowed: a read then returns only
  // what is already buffered.
  if (firstByteMs < 0 || gapMs < 0) return fail("read time-outs", EINVAL);
  firstByteMs_ = firstByteMs;
  gapMs_ = gapMs;
  return true;
}

bool SerialPort::setWriteTimeout(int milliseconds) {
  if (milliseconds < 0) return fail("write time-out", EINVAL);
  writeTimeoutMs_ = milliseconds;
  return true;
}

int SerialPort::write(const std::uint8_t* bytes, std::size_t count) {
  if (descriptor_ < 0) {
    fail("write", EBADF);
    return -1;
  }
  // One deadline covers the whole buffer. For example, 5000 ms bounds all partial writes together,
  // not each one.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
  std::size_t written = 0;
  while (written < count) {
    const ssize_t done = ::write(descriptor_, bytes + written, count - written);
    if (done > 0) {
      written += static_cast<std::size_t>(done);
      continue;
    }
    // EAGAIN, EINTR or a zero-byte write leads to waiting for POLLOUT and trying again.
    if (done < 0 && errno != EAGAIN && errno != EINTR) {
      fail("write", errno);
      return -1;
    }
    const int ready = waitFor(descriptor_, POLLOUT, deadline);
    if (ready < 0) {
      fail("write", errno);
      return -1;
    }
    // On a time-out the result is -1, even when some bytes already went out.
    if (ready == 0) {
      fail("write", ETIMEDOUT);
      return -1;
    }
  }
  return static_cast<int>(written);
}

int SerialPort::read(std::uint8_t* buffer, std::size_t maximum) {
  return readTimed(buffer, maximum, firstByteMs_, gapMs_);
}

int SerialPort::readTimed(std::uint8_t* buffer, std::size_t maximum, int firstByteMs, int gapMs) {
  if (descriptor_ < 0) {
    fail("read", EBADF);
    return -1;
  }
  std::size_t got = 0;
  // The first deadline runs until the first byte arrives. Each chunk then resets it to gapMs. With
  // 5000 and 2000, bytes at 1 s followed by silence end the read at about 3 s with what came.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(firstByteMs);
  while (got < maximum) {
    const ssize_t done = ::read(descriptor_, buffer + got, maximum - got);
    if (done > 0) {
      got += static_cast<std::size_t>(done);
      deadline = Clock::now() + std::chrono::milliseconds(gapMs);
      continue;
    }
    // A pseudo-terminal whose other side is closed reads EIO: the line is
    // gone, and what came before it still counts.
    if (done == 0 || (errno != EAGAIN && errno != EINTR)) {
      // Data already read is returned; an error is reported only when nothing came. A zero read is
      // reported as EIO.
      if (got > 0) break;
      fail("read", done == 0 ? EIO : errno);
      return -1;
    }
    const int ready = waitFor(descriptor_, POLLIN, deadline);
    // A time-out returns what was gathered, possibly 0, without setting an error.
    if (ready == 0) break;
    if (ready < 0) {
      if (got > 0) break;
      fail("read", errno);
      return -1;
    }
  }
  return static_cast<int>(got);
}

// True only when the single byte was written.
bool SerialPort::writeChar(std::uint8_t character) { return write(&character, 1) == 1; }

// Errors are ignored here, and a closed port is left alone.
void SerialPort::discardInput() {
  if (descriptor_ < 0) return;
  ::tcflush(descriptor_, TCIFLUSH);
  // A pseudo-terminal's master may keep what the other side wrote: read it
  // away without waiting.
  std::uint8_t sink[512];
  // The loop ends on EAGAIN once the non-blocking descriptor is empty, or on end or error.
  while (::read(descriptor_, sink, sizeof sink) > 0) {
  }
}

void SerialPort::close() {
  // Exclusive use ends with us, even when another descriptor (a simulated
  // accessory's) keeps the line itself open.
  if (descriptor_ >= 0) ::ioctl(descriptor_, TIOCNXCL);
  // The descriptor is set to -1 afterwards, so a second close does nothing.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace platform
