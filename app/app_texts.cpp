// The application's information and help texts.

#include <string>

#include "app/app.h"
#include "app/app_settings.h"
#include "support/strings.h"

namespace GMK::App {
namespace {

const std::string Endl(Orx::Strings::LineBreak);
constexpr const char* HyphenLine = "-------------------------------------------------";

// Puts Endl between lines and none after the last, so the result does not end in a line break; an
// empty string in the list becomes a blank line, and an empty list gives an empty text. For
// example {"a", "", "b"} becomes "a", two breaks, then "b".
std::string JoinLines(std::initializer_list<std::string> lines) {
  std::string text;
  bool first = true;
  for (const std::string& line : lines) {
    // A flag rather than a test for empty text: with {"", "a"} the text is still empty at the
    // second line, and the break that makes the leading blank line would be lost.
    if (!first)
      text += Endl;
    text += line;
    first = false;
  }
  return text;
}

// The author and home page arrive as arguments because Init reads them from its own members, while
// the repository comes straight from the settings.
std::string LicenseTextFor(const std::string& author, const std::string& homePage) {
  return JoinLines({
      "Copyright (c) 2020 " + author,
      "",
      "Permission is hereby granted, free of charge, to any person obtaining a copy",
      "of this software and associated documentation files (the \"Software\"), to deal",
      "in the Software without restriction, including without limitation the rights",
      "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell",
      "copies of the Software, and to permit persons to whom the Software is",
      "furnished to do so, subject to the following conditions:",
      "",
      "The above copyright notice and this permission notice shall be included in all",
      "copies or substantial portions of the Software.",
      "",
      "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR",
      "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,",
      "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE",
      "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER",
      "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,",
      "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE",
      "SOFTWARE.",
      "",
      std::string("Source code: ") + Settings::SourceRepository,
      "Home page: " + homePage,
  });
}

// The colour tags are markup for the display step, so brackets meant literally, as in [-l], stay
// outside the angle-bracket tags. The text is one chain of concatenations rather than JoinLines,
// so each line break has to be written out as Endl.
std::string UsageText(const std::string& exeName) {
  return std::string("\r\nUsage: ") + exeName +
         " <color=cyan>TEXT</color> [-c=COLORS] [-s=1|0] [-t=<color=yellow>STR</color>] [-l] [-h] "
         "[-V] [--license] [--home]" +
         Endl + Endl + "Mandatory arguments to short options are mandatory for long options too." +
         Endl + "Options are case-sensitive. Options and values in square brackets are optional." +
         Endl +
         "You can use the <color=white,black>-t</color>, <color=white,black>-c</color>, and "
         "<color=white,black>-s</color> options multiple times.";
}

// Neighbouring literals with no comma between them form one line, so a dropped comma would
// silently merge two lines of the help. In the colour table each tag names a background and
// encloses two spaces, which is what shows the colour as a swatch. The Fuchsia and Lime lines
// describe the replacements made by WithColorAliases in the option rules; a new alias has to be
// added in both places. The exit codes are formatted from their constants, so that their numbers
// follow a change there.
std::string HelpNotesText() {
  return JoinLines({
      HyphenLine,
      "<color=cyan,black>TEXT</color>",
      "Text can be given on the command line or/and redirected from an external command via a "
      "pipe.",
      "You can provide multiple text values in any combination with the options.",
      HyphenLine,
      "AVAILABLE COLORS",
      "  <color=none,    Red>  </color> Red, LightRed            <color=none,DarkRed>  </color> "
      "DarkRed",
      "  <color=none,  Green>  </color> Green, LightGreen        <color=none,DarkGreen>  </color> "
      "DarkGreen",
      "  <color=none,   Blue>  </color> Blue, LightBlue          <color=none,DarkBlue>  </color> "
      "DarkBlue",
      "  <color=none,   Cyan>  </color> Cyan, LightCyan          <color=none,DarkCyan>  </color> "
      "DarkCyan",
      "  <color=none,Magenta>  </color> Magenta, LightMagenta    <color=none,DarkMagenta>  "
      "</color> DarkMagenta",
      "  <color=none, Yellow>  </color> Yellow, LightYellow      <color=none,DarkYellow>  "
      "</color> DarkYellow",
      "  <color=none,   Gray>  </color> Gray, LightGray          <color=none,DarkGray>  </color> "
      "DarkGray",
      "  <color=none,  White>  </color> White                    <color=none,Black>  </color> "
      "Black",
      "  Fuchsia = LightMagenta",
      "  Lime = LightGreen",
      "Color names are case insensitive.",
      HyphenLine,
      "EXIT CODES",
      "  " + std::to_string(ExitCodeOK) + " - OK - no errors.",
      "  " + std::to_string(ExitCodeSyntaxError) + " - Syntax error.",
      "  " + std::to_string(ExitCodeOtherError) + " - Other error.",
  });
}

// The first example's result takes its colours from the argument, so with "White,DarkMagenta" the
// word ipsum is wrapped in a tag with exactly those two names. The second example is fixed text:
// its command says lime while its result tag says LightGreen, the name that WithColorAliases
// substitutes for lime.
std::string ExamplesText(const std::string& exeName, const std::string& highlightColors) {
  return JoinLines({
      HyphenLine,
      "EXAMPLES",
      "  <color=white,black>Example 1</color>",
      "  Highlight the word \"ipsum\" and \"amet\" with the default colors:",
      "    " + exeName + " \"Lorem ipsum dolor sit amet...\" -t ipsum -t amet",
      "  Result:",
      "    Lorem <color=" + highlightColors + ">ipsum</color> dolor sit <color=" +
          highlightColors + ">amet</color>...",
      "",
      "  <color=white,black>Example 2</color>",
      "  Highlight the word \"ipsum\" with the red color, and word \"dolor\" with the lime color:",
      "    " + exeName +
          " \"Lorem ipsum dolor sit amet...\" -c yellow,darkred -t ipsum -c black,lime -t dolor",
      "  Result:",
      "    Lorem <color=yellow,darkred>ipsum</color> <color=Black,LightGreen>dolor</color> sit "
      "amet...",
      "",
      "  <color=white,black>Example 3</color>",
      "  Highlight the file extension \".txt\" in the file list returned by the "
      "<color=white,black>dir</color> command:",
      "    dir | " + exeName + " -c yellow -t .txt",
  });
}

} // namespace

// Has to run before Run, which reads these texts and defaults. The option list is not built here:
// it needs the registered options, so RegisterOptions fills in ExtraInfo later.
void TApp::Init() {
  AppName = "Glowmark";
  Version.MajorVersion = 1;
  Version.MinorVersion = 0;
  AppDate = {2020, 10, 13, 0, 0, 0};
  SetAppFullNameFormat("%AppName% %MajorVersion%.%MinorVersion% [%OSShort% %Bits%-bit] (%AppDate%)");
  Description = "Highlights the given <color=yellow>substring</color> in the specified "
                "<color=cyan>text</color> with the specified color.";
  Author = Settings::Author;
  HomePage = Settings::HomePage;
  HelpPage = Settings::HelpPage;
  LicenseName = Settings::LicenseName;
  LicenseText = LicenseTextFor(Author, HomePage);
  // Before the texts below are built: they name the executable without its extension.
  SetTrimExeExtension(true);
  AppParams.Text.clear();
  // Holds until ProcessOptions, which overwrites it with whether -l occurred; a run without -l
  // therefore adds no preset words.
  AppParams.LogColors = true;
  ThirdColors = {0, 7};
  // Before the examples: their first result line shows these colours.
  DefaultHighlightColors = "White,DarkMagenta";
  const std::string exeName = ExeName();
  TryHelp = "\r\nTry <color=white,black>" + exeName + " --help</color> for more information.";
  Usage = UsageText(exeName);
  HelpNotes = HelpNotesText();
  // The same member goes to CollectOptionRules as the colours in force before any -c, so the
  // example shows what a real run without -c would use.
  Examples = ExamplesText(exeName, DefaultHighlightColors);
}

} // namespace GMK::App
