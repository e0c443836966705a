// Windows only: the sink over the standard output handle.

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

class TStdOutHandleSink : public TByteSink {
public:
  void WriteAll(std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      // Fetched for every write, not once: a test may point standard output elsewhere.
      const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
      const DWORD piece = static_cast<DWORD>(std::min(left, MaxPiece));
      DWORD written = 0;
      if (!::WriteFile(handle, data, piece, &written, nullptr)) {
        // Read the code before anything else runs: building the message may call the system.
        const DWORD error = ::GetLastError();
        throw EInOutError("Write to standard output failed", static_cast<int>(error));
      }
      if (written == 0)
        throw EInOutError("Write to standard output failed", 0);
      data += written;
      left -= written;
    }
  }
};

} // namespace

TByteSink& PlatformStdOutSink() {
  static TStdOutHandleSink sink;
  return sink;
}

} // namespace Orx
