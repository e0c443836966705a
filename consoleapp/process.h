#pragma once
// What the application framework needs from the process and the platform. Implemented once per
// platform (process_posix.cpp, process_win32.cpp).

#include <cstdint>
#include <string>
#include <string_view>

namespace Orx::ConsoleApp {

/// The full path of the running executable; empty when the platform cannot tell.
std::string ExecutablePath();

/// Number of command-line arguments, the program name not counted.
std::int32_t ProcessArgumentCount();

/// Hands address to the platform's default handler (a browser for a web address) and returns
/// without waiting. Failures are not reported.
void OpenWithDefaultHandler(const std::string& address);

/// Short and long names of the platform the program was built for ("Linux", "Linux").
std::string_view PlatformShortName();
std::string_view PlatformName();

} // namespace Orx::ConsoleApp
