#pragma once
// A command-line source that tests fill in: a typed command line (as on Windows) or the words a
// shell has already split (as on POSIX). Counts its reads, so that tests can see when the parser
// reads the command line again.

#include <string>
#include <utility>
#include <vector>

#include "cmdline/command_line_source.h"

namespace Orx::CmdLineParser::Testing {

class TFakeCommandLineSource : public TCommandLineSource {
public:
  std::string ProcessCommandLine() override {
    ++TextReads;
    return Text;
  }
  std::vector<std::string> ArgumentVector() override {
    ++VectorReads;
    return Items;
  }
  bool HasTypedCommandLine() override { return HasText; }

  std::string Text;
  std::vector<std::string> Items;
  bool HasText = false;
  int TextReads = 0;
  int VectorReads = 0;
};

/// A source with a typed command line (program name included) and an argument vector.
inline TFakeCommandLineSource TypedSource(std::string text, std::vector<std::string> items = {}) {
  TFakeCommandLineSource source;
  source.Text = std::move(text);
  source.Items = std::move(items);
  source.HasText = true;
  return source;
}

/// A source without a typed command line: the program name "gmk" followed by args.
inline TFakeCommandLineSource WordsSource(const std::vector<std::string>& args) {
  TFakeCommandLineSource source;
  source.Items.push_back("gmk");
  source.Items.insert(source.Items.end(), args.begin(), args.end());
  return source;
}

} // namespace Orx::CmdLineParser::Testing
