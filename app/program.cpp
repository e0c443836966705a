// The program entry: owns the application object and turns an escaped exception into a report.

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

// The GNU and LLVM runtimes name types in mangled form and demangle them through their ABI
// header; MSVC has no such header and names types readably.
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "app/app.h"
#include "console/console_state.h"
#include "support/end_request.h"
#include "support/errors.h"
#include "support/platform.h"
#include "support/std_out.h"
#include "support/strings.h"

namespace GMK::App {

std::int32_t ExitCode = ExitCodeOK;
TApp* App = nullptr;

namespace {

/// The readable name of a type, namespaces included: "Orx::EInOutError".
std::string ReadableTypeName(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : type.name();
#else
  // MSVC leads with the kind of type: "class Orx::EInOutError".
  std::string_view name = type.name();
  for (std::string_view kind : {"class ", "struct "})
    if (name.substr(0, kind.size()) == kind)
      name.remove_prefix(kind.size());
  return std::string(name);
#endif
}

/// The class name of e without namespaces, such as "EInOutError".
std::string ExceptionClassName(const std::exception& e) {
  const std::string name = ReadableTypeName(typeid(e));
  const std::size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

/// The error code that the failing operation captured; other failures carry none.
int CapturedOsError(const std::exception& e) {
  const auto* io = dynamic_cast<const Orx::EInOutError*>(&e);
  return io != nullptr ? io->OsErrorCode() : 0;
}

/// The lines that report e: what failed and, when it had one, the operating system's error.
std::vector<std::string> ReportLines(const std::exception& e) {
  std::vector<std::string> lines{ExceptionClassName(e) + ": " + e.what()};
  if (const int code = CapturedOsError(e); code != 0)
    lines.push_back("OS Error No. " + std::to_string(code) + ": " + Orx::OsErrorMessage(code));
  return lines;
}

void WriteReportToConsole(const std::vector<std::string>& lines) {
  // Not glued to what the text left open, nor in its colours.
  Orx::Console::EndText();
  for (const std::string& line : lines) {
    Orx::Console::Write(line);
    Orx::Console::WriteLineEnd();
  }
  Orx::Console::Flush();
}

void WriteReportToStdErr(const std::vector<std::string>& lines) {
  std::string report;
  for (const std::string& line : lines)
    report.append(line).append(Orx::Strings::LineBreak);
  Orx::PlatformStdErrSink().WriteAll(report);
}

void ReportException(const std::exception& e) {
  // Everything goes to standard output, the report too; when standard output is what broke, the
  // report would vanish there, so it goes to standard error instead. Should that fail as well,
  // the exit code is all that is left.
  try {
    const std::vector<std::string> lines = ReportLines(e);
    try {
      WriteReportToConsole(lines);
    } catch (const Orx::EInOutError& failure) {
      // A reader that has gone, as head does in gmk -h | head -1, wants nothing more from gmk,
      // a complaint included: the exit code says it.
      if (!Orx::IsClosedPipeError(failure.OsErrorCode()))
        WriteReportToStdErr(lines);
    } catch (...) {
      WriteReportToStdErr(lines);
    }
  } catch (...) {
  }
}

} // namespace

void AppExitHandler() {
  if (App != nullptr)
    App->Done();
}

int RunProgram() {
  App = new TApp();
  try {
    App->ExitProcedure = AppExitHandler;
    App->Init();
    App->Run();
    if (App != nullptr)
      App->Done();
    // The terminal as the text found it: a sequence the text left open closed, its colours reset.
    Orx::Console::EndText();
  } catch (const std::exception& e) {
    // std::exception, not only our own base: an allocation failure on a huge input must end
    // in a report and exit code 1 as well, not in a crash.
    ReportException(e);
    ExitCode = ExitCodeOtherError;
  }
  delete App;
  App = nullptr;
  // A signal that came while the program waited for input: now that what arrived is out, it
  // ends the program as it would have when it came.
  Orx::EndAsRequested();
  return ExitCode;
}

} // namespace GMK::App
