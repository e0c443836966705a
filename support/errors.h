#pragma once
// The program's own exceptions. The program entry reports every std::exception that escapes the
// run, these and the standard library's alike.

#include <stdexcept>
#include <string>

namespace Orx {

/// Base class of every exception the program raises itself.
class EOrxError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// A read or write on a standard stream failed. Carries the operating system's error code as it
/// was at the failing call, so that the report never shows a stale code left by a later call.
class EInOutError : public EOrxError {
public:
  EInOutError(const std::string& message, int osErrorCode)
      : EOrxError(message), OsErrorCode_(osErrorCode) {}

  /// The error code of the failed call; 0 when the failure had no operating-system cause.
  int OsErrorCode() const noexcept { return OsErrorCode_; }

private:
  int OsErrorCode_;
};

} // namespace Orx
