// Windows only: the source over the standard input handle.

#include <algorithm>
#include <cstddef>

#include "support/windows_api.h"

#include "support/errors.h"
#include "support/in_stream.h"

namespace Orx {
namespace {

class TStdInHandleSource : public TByteSource {
public:
  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, MAXDWORD));
    DWORD got = 0;
    if (::ReadFile(handle, buffer, wanted, &got, nullptr))
      return got;
    const DWORD error = ::GetLastError();
    // A pipe whose writer has closed its end reports that instead of a read of 0 bytes.
    if (error == ERROR_BROKEN_PIPE)
      return 0;
    throw EInOutError("Read from standard input failed", static_cast<int>(error));
  }
};

} // namespace

TByteSource& PlatformStdInSource() {
  static TStdInHandleSource source;
  return source;
}

} // namespace Orx
