#pragma once
// POSIX only: the reader's side of an end request (support/end_request.h).

namespace Orx {

/// Waits until fd has something to read (bytes, its end or an error); false, at once, once an
/// end is requested. Only while it waits with nothing to read does the program count as waiting
/// for input, where a signal that ends the program leaves the end to it: a read that finds bytes
/// (a busy pipe, a file) is part of the work, which such a signal cuts short.
bool WaitForInput(int fd);

} // namespace Orx
