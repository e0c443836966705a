// The program entry: owns the application object and turns an escaped exception into a report.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/app.h"
#include "support/errors.h"
#include "support/platform.h"
#include "support/std_out.h"

namespace GMK::App {

std::int32_t ExitCode = ExitCodeOK;
TApp* App = nullptr;

namespace {

/// The class name of e without namespaces, such as "EInOutError".
std::string ExceptionClassName(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  const std::string name = status == 0 && demangled ? demangled.get() : mangled;
  const std::size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

/// The error code that the failing operation captured; other failures carry none.
int CapturedOsError(const std::exception& e) {
  const auto* io = dynamic_cast<const Orx::EInOutError*>(&e);
  return io != nullptr ? io->OsErrorCode() : 0;
}

void ReportException(const std::exception& e) {
  // Writing the report may fail too (the output may be what broke); then it is dropped.
  try {
    Orx::TOutStream& out = Orx::StdOut();
    out.Write(ExceptionClassName(e) + ": " + e.what());
    out.WriteLineEnd();
    if (const int code = CapturedOsError(e); code != 0) {
      out.Write("OS Error No. " + std::to_string(code) + ": " + Orx::OsErrorMessage(code));
      out.WriteLineEnd();
    }
    out.Flush();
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
    Orx::StdOut().Flush();
  } catch (const std::exception& e) {
    // std::exception, not only our own base: an allocation failure on a huge input must end
    // in a report and exit code 1 as well, not in a crash.
    ReportException(e);
    ExitCode = ExitCodeOtherError;
  }
  delete App;
  App = nullptr;
  return ExitCode;
}

} // namespace GMK::App
