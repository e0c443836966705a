#pragma once
// The program's options as the parser's fuzz target registers them: the application's own table.

#include "app/program_options.h"
#include "cmdline/cmd_line_parser.h"

namespace Orx::CmdLineParser::Testing {

inline void RegisterProgramOptions(TZnCmdLineParser& parser) {
  GMK::App::RegisterProgramOptions(parser);
}

} // namespace Orx::CmdLineParser::Testing
