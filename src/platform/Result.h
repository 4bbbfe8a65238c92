#pragma once

// Whether an act succeeded and, when it did not, why. The reason is written
// for the user (it names the file, the device or the setting) and is kept
// until someone shows it. A result must be looked at: ignoring one does not
// compile with warnings as errors. Checked with `if (result)` or ok().

#include <optional>
#include <string>
#include <utility>

namespace platform {

class [[nodiscard]] Result {
 public:
  static Result success() { return Result(); }
  static Result failure(std::string reason) {
    Result result;
    result.ok_ = false;
    result.reason_ = std::move(reason);
    return result;
  }

  explicit operator bool() const { return ok_; }
  bool ok() const { return ok_; }
  // Empty on success.
  const std::string& reason() const { return reason_; }

 private:
  Result() = default;

  bool ok_ = true;
  std::string reason_;
};

// A value, or the reason there is none.
template <class T>
class [[nodiscard]] ResultOf {
 public:
  ResultOf(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor): a value is a success
  static ResultOf failure(std::string reason) { return ResultOf(std::move(reason), 0); }
  // Carries another act's failure on; for a failed Result only (a success
  // has no value to give).
  ResultOf(const Result& failed) : reason_(failed.reason()) {}  // NOLINT(google-explicit-constructor)

  explicit operator bool() const { return value_.has_value(); }
  bool ok() const { return value_.has_value(); }
  const std::string& reason() const { return reason_; }
  // Only on success.
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }

 private:
  ResultOf(std::string reason, int /*failure*/) : reason_(std::move(reason)) {}

  std::optional<T> value_;
  std::string reason_;
};

}  // namespace platform
