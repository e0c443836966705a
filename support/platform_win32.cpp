// Windows only.

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "support/windows_api.h"

#include "support/platform.h"

namespace Orx {

void PrepareStandardStreams() {
  // The program reads and writes the standard handles itself and does its own line handling
  // (CR, LF, CR LF and byte 26 on input, CR LF on output). The C runtime's descriptors over the
  // same handles go to binary mode as well, so that nothing that passes through the runtime
  // turns LF into CR LF or stops at byte 26 on its own.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

std::string OsErrorMessage(int code) {
  char* buffer = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string message = length > 0 && buffer != nullptr ? std::string(buffer, length) : "";
  if (buffer != nullptr)
    ::LocalFree(buffer);
  // System messages end in CR LF; the report adds its own line end.
  while (!message.empty() && static_cast<unsigned char>(message.back()) <= ' ')
    message.pop_back();
  return message.empty() ? "Unknown error" : message;
}

bool IsClosedPipeError(int code) {
  return code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED;
}

} // namespace Orx
