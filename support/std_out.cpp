/*
 * Builds one shared output stream on first call; callers must flush it, since its destruction
 * drops buffered bytes.
 */
#include "support/std_out.h"

namespace Orx {

TOutStream& PlatformStdOut() {
  static TOutStream stream(PlatformStdOutSink());
  return stream;
}

} // namespace Orx
