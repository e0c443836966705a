// Windows only: the sinks over the standard output and standard error handles.

#include <algorithm>
#include <cstddef>

#include "support/windows_api.h"

#include "support/errors.h"
#include "support/std_out.h"

namespace Orx {
namespace {

// Older consoles refuse a single write of more than about 64 KiB (and WriteFile counts in DWORD),
// so a long text goes in pieces.
constexpr std::size_t MaxPiece = 32 * 1024;

class TStdHandleSink : public TByteSink {
public:
  /// failure: the message of the EInOutError that a failed write throws.
  TStdHandleSink(DWORD which, const char* failure) : Which(which), Failure(failure) {}

  void WriteAll(std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      // Fetched for every write, not once: a test may point the stream elsewhere.
      const HANDLE handle = ::GetStdHandle(Which);
      const DWORD piece = static_cast<DWORD>(std::min(left, MaxPiece));
      DWORD written = 0;
      if (!::WriteFile(handle, data, piece, &written, nullptr)) {
        // Read the code before anything else runs: building the message may call the system.
        const DWORD error = ::GetLastError();
        throw EInOutError(Failure, static_cast<int>(error));
      }
      if (written == 0)
        throw EInOutError(Failure, 0);
      data += written;
      left -= written;
    }
  }

private:
  DWORD Which;
  const char* Failure;
};

} // namespace

TByteSink& PlatformStdOutSink() {
  static TStdHandleSink sink(STD_OUTPUT_HANDLE, "Write to standard output failed");
  return sink;
}

TByteSink& PlatformStdErrSink() {
  static TStdHandleSink sink(STD_ERROR_HANDLE, "Write to standard error failed");
  return sink;
}

} // namespace Orx
