// Splitting a typed command line into arguments, and removing one pair of enclosing quotes.

#include "cmdline/cmd_line_parser.h"

namespace Orx::CmdLineParser {
namespace {

enum TSplitState { ssInWord = 0, ssQuoted = 1, ssEnded = 2 };

} // namespace

void SplitCommandLine(std::string_view text, TArgv& args) {
  std::string cur;
  TSplitState state = ssInWord;
  bool skip = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (skip) {
      skip = false; // the blank after a closing quote belongs to nobody
      continue;
    }
    const char c = text[i];
    if (c == '"') {
      cur += c; // quotes are kept; the parse recognises an argument that begins with one
      if (state == ssQuoted) {
        // Only a quote followed by a blank closes: "a"b c stays one argument.
        if (i + 1 < text.size() && text[i + 1] == ' ') {
          state = ssEnded;
          skip = true;
        }
      } else if (i == 0 || text[i - 1] == ' ' || text[i - 1] == ValueSeparator) {
        // A quote at the very start opens too, so that a quoted program path with blanks stays
        // the one first word that is dropped as the program name.
        state = ssQuoted;
      }
    } else if (c == ' ') {
      if (state == ssQuoted)
        cur += c;
      else
        state = ssEnded;
    } else {
      // Tabs and other control characters are ordinary characters: only blanks separate.
      if (state != ssQuoted)
        state = ssInWord;
      cur += c;
    }
    if (state == ssEnded) {
      if (!cur.empty())
        args.push_back(cur);
      cur.clear();
      state = ssInWord;
    }
  }
  if (!cur.empty())
    args.push_back(cur);
}

std::string TrimQuotes(std::string_view s, char quoteChar) {
  if (s.size() >= 2 && s.front() == quoteChar && s.back() == quoteChar)
    return std::string(s.substr(1, s.size() - 2));
  return std::string(s);
}

} // namespace Orx::CmdLineParser
