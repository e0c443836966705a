// Processors without blocks of their own here: a search for each LF.

#include "support/line_feeds.h"

#include <algorithm>
#include <cstring>

namespace Orx {

std::size_t CopyLineFeedsAs(std::string_view& bytes, char* out, std::size_t room,
                            std::string_view lineEnd) {
  if (room < LineFeedsRoomNeeded)
    return 0;
  lineEnd = lineEnd.substr(0, MaxLineEndSize);
  std::size_t written = 0;
  while (!bytes.empty() && room - written > lineEnd.size()) {
    const std::size_t line = std::min(bytes.size(), room - written - lineEnd.size());
    const void* found = std::memchr(bytes.data(), '\n', line);
    const std::size_t text =
        found == nullptr ? line
                         : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    std::memcpy(out + written, bytes.data(), text);
    written += text;
    bytes.remove_prefix(text);
    if (found != nullptr) {
      lineEnd.copy(out + written, lineEnd.size());
      written += lineEnd.size();
      bytes.remove_prefix(1);
    }
  }
  return written;
}

std::size_t CopyLineFeedsAs(std::string_view& bytes, char* out, std::size_t room,
                            std::string_view lineEnd, TInstructionSet) {
  return CopyLineFeedsAs(bytes, out, room, lineEnd);
}

} // namespace Orx
