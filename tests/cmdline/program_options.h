#pragma once
// The program's nine options, registered as the application registers them, in its order.

#include "cmdline/cmd_line_parser.h"

namespace Orx::CmdLineParser::Testing {

inline void RegisterProgramOptions(TZnCmdLineParser& parser) {
  parser.RegisterOption("t", "glowmark", vtRequired, false, false, "Text to be highlighted.", "STR",
                        "info");
  parser.RegisterOption("c", "colors", vtRequired, false, false,
                        "The foreground and background color used to highlight the specified "
                        "text. See the list of available colors below.",
                        "FgColor[,BgColor]", "info");
  parser.RegisterOption("s", "case-sensitive", vtRequired, false, false,
                        "Consider the character case when searching for the text to highlight. "
                        "By default -s=0 (not case sensitive).",
                        "1|0", "info");
  parser.RegisterOption("l", "log-colors", vtNone, false, false,
                        "Highlight some special words used in the logs such as Error, Failed, "
                        "Warning, Success etc.",
                        "", "info");
  parser.RegisterOption("h", "help", vtNone, false, false, "Show this help.", "", "info");
  parser.RegisterShortOption("?", vtNone, false, true, "", "", "");
  parser.RegisterOption("V", "version", vtNone, false, false, "Show application version.", "",
                        "info");
  parser.RegisterLongOption("license", vtNone, false, false, "Display program license.", "",
                            "info");
  parser.RegisterLongOption("home", vtNone, false, false,
                            "Opens program home page in the default browser.", "", "info");
}

} // namespace Orx::CmdLineParser::Testing
