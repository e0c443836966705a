// The options list of a help screen, built from the registered options.

#include <algorithm>
#include <string>
#include <utility>

#include "cmdline/cmd_line_parser.h"
#include "support/strings.h"

namespace Orx::CmdLineParser {
namespace {

std::int32_t Length(std::string_view text) {
  return static_cast<std::int32_t>(text.size());
}

std::string Blanks(std::int32_t count) {
  return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

// Appends blanks up to length; never cuts a longer text.
void FillTo(std::string& text, std::int32_t length) {
  if (Length(text) < length)
    text += Blanks(length - Length(text));
}

std::string ValueNameOf(const TClpOption& option) {
  return option.ValueName.empty() ? std::string(DefaultValueName) : option.ValueName;
}

// " ARG" or " [ARG]" after a short name that stands alone.
std::string ShortValuePlaceholder(const TClpOption& option) {
  if (option.ValueType == vtRequired)
    return " " + ValueNameOf(option);
  if (option.ValueType == vtOptional)
    return " [" + ValueNameOf(option) + "]";
  return std::string();
}

// "=ARG" or "=[ARG]" after a long name.
std::string LongValuePlaceholder(const TClpOption& option) {
  if (option.ValueType == vtRequired)
    return ValueSeparator + ValueNameOf(option);
  if (option.ValueType == vtOptional)
    return ValueSeparator + ("[" + ValueNameOf(option) + "]");
  return std::string();
}

// The short name always shows with "-", whatever the accepted prefix characters are. The value
// placeholder follows it only for an option without a long name (withPlaceholder lets the
// measuring pass leave it out).
std::string ShortPart(const TClpOption& option, bool withPlaceholder) {
  if (option.ShortName.empty())
    return std::string();
  std::string part = "-" + option.ShortName;
  if (withPlaceholder && option.LongName.empty())
    part += ShortValuePlaceholder(option);
  return part;
}

std::string LongPart(const TClpOption& option) {
  if (option.LongName.empty())
    return std::string();
  return std::string(LongOptionPrefix) + option.LongName + LongValuePlaceholder(option);
}

bool HasBothNames(const TClpOption& option) {
  return !option.ShortName.empty() && !option.LongName.empty();
}

struct TUsageLayout {
  std::string_view LinePrefix;
  std::string_view DescSeparator;
  std::int32_t MaxLineLen = 0;
  std::int32_t MaxNamesWidth = 0;
  std::int32_t ShortCount = 0;
  std::int32_t LongCount = 0;
  std::int32_t MaxShort = 0;
  std::int32_t MaxLong = 0;
  std::int32_t MaxNames = 0;
};

// A short name's placeholder counts only when no option has a long name at all; otherwise it
// extends into the long-name column without widening it.
void Measure(const TClpOption& option, TUsageLayout& layout) {
  const std::int32_t shortLen = Length(ShortPart(option, layout.LongCount == 0));
  const std::int32_t longLen = Length(LongPart(option));
  layout.MaxShort = std::max(layout.MaxShort, shortLen);
  layout.MaxLong = std::max(layout.MaxLong, longLen);
  layout.MaxNames = std::max(layout.MaxNames, shortLen + longLen + (HasBothNames(option) ? 2 : 0));
}

std::string JoinedNames(const TClpOption& option) {
  return ShortPart(option, true) + (HasBothNames(option) ? ", " : "") + LongPart(option);
}

std::string PlainEntry(const TClpOption& option, const TUsageLayout& layout) {
  return std::string(layout.LinePrefix) + JoinedNames(option) + std::string(layout.DescSeparator) +
         option.Description;
}

// Names filled to descColumn, then the separator and the description, wrapped so that
// continuation lines start under the description.
std::string DescribedEntry(std::string names, const TClpOption& option, const TUsageLayout& layout,
                           std::int32_t descColumn) {
  FillTo(names, descColumn);
  names += layout.DescSeparator;
  names += option.Description;
  return WrapText(names, layout.MaxLineLen, descColumn + Length(layout.DescSeparator));
}

std::string AlignedEntry(const TClpOption& option, const TUsageLayout& layout) {
  const std::int32_t descColumn =
      std::min(Length(layout.LinePrefix) + layout.MaxNames, layout.MaxNamesWidth);
  return DescribedEntry(std::string(layout.LinePrefix) + JoinedNames(option), option, layout,
                        descColumn);
}

std::string TwoColumnsEntry(const TClpOption& option, const TUsageLayout& layout) {
  const std::int32_t prefixLen = Length(layout.LinePrefix);
  const std::int32_t longColumn = prefixLen + layout.MaxShort + (layout.ShortCount > 0 ? 2 : 0);
  std::string names(layout.LinePrefix);
  if (!option.ShortName.empty()) {
    names += ShortPart(option, true);
    if (!option.LongName.empty())
      names += ", ";
    FillTo(names, prefixLen + layout.MaxShort);
  }
  if (!option.LongName.empty()) {
    if (option.ShortName.empty()) {
      names = Blanks(longColumn); // the line prefix is part of these blanks
    } else {
      FillTo(names, longColumn);
    }
    names += LongPart(option);
  }
  const std::int32_t descColumn =
      std::min(prefixLen + layout.MaxShort + layout.MaxLong + (layout.LongCount > 0 ? 2 : 0),
               layout.MaxNamesWidth);
  return DescribedEntry(std::move(names), option, layout, descColumn);
}

std::string FormatEntry(const TClpOption& option, const TUsageLayout& layout,
                        std::int32_t usageFormat) {
  switch (usageFormat) {
  case ufPlain:
    return PlainEntry(option, layout);
  case ufAligned:
    return AlignedEntry(option, layout);
  case ufTwoColumns:
    return TwoColumnsEntry(option, layout);
  default:
    return std::string(); // an unknown layout keeps only the extra help
  }
}

std::string ExtraInfoLines(const TZnCmdLineParser& parser, const TClpOption& option) {
  TClpOptionExtraInfo info;
  const bool found =
      (!option.ShortName.empty() && parser.GetOptionExtraInfo(option.ShortName, info)) ||
      (!option.LongName.empty() && parser.GetOptionExtraInfo(option.LongName, info));
  std::string lines;
  if (!found)
    return lines;
  Strings::TStringArray pieces;
  Strings::SplitStr(info.Info, LineBreak, pieces);
  for (const std::string& piece : pieces)
    lines += std::string(LineBreak) + Blanks(info.Indent) + piece;
  return lines;
}

} // namespace

std::int32_t FindBreakPos(std::string_view text, std::int32_t position) {
  if (text.empty() || position < 1 || position > Length(text))
    return -1;
  for (std::int32_t p = position; p >= 1; --p)
    if (WordBreakChars.find(text[static_cast<std::size_t>(p - 1)]) != std::string_view::npos)
      return p;
  return -1;
}

std::string WrapText(std::string_view text, std::int32_t maxLineLen, std::int32_t indent) {
  indent = std::max(indent, 0);
  if (Length(text) <= indent || maxLineLen <= 0)
    return std::string(text);
  // The first line keeps its break character and any blank at its end.
  std::int32_t p = FindBreakPos(text, maxLineLen);
  std::size_t take = static_cast<std::size_t>(p > 0 ? p : maxLineLen);
  std::string result(text.substr(0, take));
  result += LineBreak;
  std::string_view rest = text.substr(std::min(take, text.size()));
  // With no room right of the indent, pieces are measured against the whole line instead, so
  // that every piece still takes at least one character.
  const std::int32_t width = maxLineLen - indent >= 1 ? maxLineLen - indent : maxLineLen;
  while (!rest.empty()) {
    if (Length(rest) < width) {
      take = rest.size();
    } else {
      // A word wider than the line is cut at the width, keeping the line within maxLineLen.
      p = FindBreakPos(rest, width);
      take = static_cast<std::size_t>(p > 0 ? p : width);
    }
    result += Blanks(indent);
    result += Strings::TrimBlanks(rest.substr(0, take));
    result += LineBreak;
    rest.remove_prefix(take);
  }
  return std::string(Strings::TrimBlanksRight(result));
}

std::string TZnCmdLineParser::OptionsUsageStr(std::string_view linePrefix,
                                              std::string_view groupName, std::int32_t maxLineLen,
                                              std::string_view descSeparator,
                                              std::int32_t maxNamesWidth) const {
  if (Options_.empty())
    return std::string();
  if (maxNamesWidth >= maxLineLen) {
    maxLineLen = 90;
    maxNamesWidth = 30;
  }
  TUsageLayout layout;
  layout.LinePrefix = linePrefix;
  layout.DescSeparator = descSeparator;
  layout.MaxLineLen = maxLineLen;
  layout.MaxNamesWidth = maxNamesWidth;
  // Both counts include hidden options and other groups.
  layout.ShortCount = ShortOptionCount();
  layout.LongCount = LongOptionCount();
  const auto isListed = [groupName](const TClpOption& option) {
    return !option.Hidden && (groupName.empty() || option.Group == groupName);
  };
  for (const TClpOption& option : Options_)
    if (isListed(option))
      Measure(option, layout);
  std::string result;
  for (const TClpOption& option : Options_) {
    if (!isListed(option))
      continue;
    result += FormatEntry(option, layout, UsageFormat_);
    result += ExtraInfoLines(*this, option);
    result += LineBreak;
  }
  return std::string(Strings::TrimBlanksRight(result));
}

} // namespace Orx::CmdLineParser
