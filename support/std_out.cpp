#include "support/std_out.h"

namespace Orx {
namespace {

TOutStream* Installed = nullptr;

} // namespace

TOutStream& PlatformStdOut() {
  static TOutStream stream(PlatformStdOutSink());
  return stream;
}

TOutStream& StdOut() { return Installed != nullptr ? *Installed : PlatformStdOut(); }

TOutStream* SetStdOut(TOutStream* stream) {
  TOutStream* previous = Installed;
  Installed = stream;
  return previous;
}

} // namespace Orx
