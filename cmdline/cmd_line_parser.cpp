/*
 * Turns a process command line into classified parameters and matches them against registered
 * options, commands and position-bound parameters. Construction or a change of mode fills the
 * argument list from the source. Registration then fills the lists that the lookups search, and
 * Parse runs two passes: one gives each argument a type, the other acts on it and marks it as
 * parsed. That mark is the shared state: an option sets it on the following parameter when it
 * takes that as its value, and what is still unmarked at the end becomes an error. Settings and
 * registrations must be in place before Parse, because both passes read them.
 */
#include "cmdline/cmd_line_parser.h"

#include <string>
#include <utility>

#include "support/strings.h"

namespace Orx::CmdLineParser {
namespace {

// Narrows list sizes and indexes to the 32-bit values of the public interface, where -1 can stand
// for "not found".
std::int32_t ToInt32(std::size_t value) {
  return static_cast<std::int32_t>(value);
}

bool IsShortPrefixChar(char c) {
  return ShortOptionPrefixChars.find(c) != std::string_view::npos;
}

// Mode 1's text: the argument vector joined by blanks, an item with a blank in double quotes.
std::string JoinArgumentVector(const std::vector<std::string>& items) {
  // The program name is included. For the items prog, a b and c the result is ` prog "a b" c`;
  // ReadCommandLine trims the leading blank. Quotes already inside an item are not escaped, so
  // this text cannot always be split back into the same items.
  std::string text;
  for (const std::string& item : items) {
    text += ' ';
    if (item.find(' ') != std::string::npos)
      text += '"' + item + '"';
    else
      text += item;
  }
  return text;
}

// Drops the first item, the program name. The size test also covers an empty list, where begin() +
// 1 would lie past the end.
void AppendArguments(const std::vector<std::string>& items, TArgv& argv) {
  if (items.size() > 1)
    argv.insert(argv.end(), items.begin() + 1, items.end());
}

// The settings every registration stores; a re-registered option counts as not yet seen. Value
// is left as it was.
void ApplySettings(TClpOption& option, TClpValueType valueType, bool flag, bool hidden,
                   std::string_view description, std::string_view valueName,
                   std::string_view group) {
  option.ValueType = valueType;
  option.Flag = flag;
  // Clearing both marks undoes what an earlier parse recorded, so IsOptionExists answers false
  // until the option is seen again.
  option.Exists = false;
  option.Processed = false;
  option.Hidden = hidden;
  option.Description = description;
  option.ValueName = valueName;
  option.Group = group;
}

// Both sides of a comparison go through here, so with ignoreCase "Out" and "oUT" both become "OUT"
// and match. Stored names are never changed.
std::string FoldCase(std::string_view name, bool ignoreCase) {
  return ignoreCase ? Strings::AsciiUpperCase(name) : std::string(name);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and settings

TZnCmdLineParser::TZnCmdLineParser() : TZnCmdLineParser(ProcessCommandLineSource()) {}

// Keeps only the address of source, without owning it. The members have their default values
// before the body runs, so this first read happens in mode 0.
TZnCmdLineParser::TZnCmdLineParser(TCommandLineSource& source)
    : Source_(&source), EndOfOptionsMarker_(DefaultEndOfOptionsMarker) {
  ReadSource();
}

TZnCmdLineParser::~TZnCmdLineParser() = default;

void TZnCmdLineParser::ReadSource() {
  CommandLine_ = ReadCommandLine();
  BuildArgv();
}

// Decides how free parameters are reported. With true they go to the unknown list without an
// error; with false ParseParams adds them to that list and also records an "Unknown parameter"
// error for each.
void TZnCmdLineParser::SetAcceptAllNonOptions(bool value) {
  AcceptAllNonOptions_ = value;
}

void TZnCmdLineParser::SetCommandLineMode(TClpCommandLineMode mode) {
  if (mode == CommandLineMode_)
    return;
  // Must be stored before ReadSource, because ReadCommandLine and BuildArgv both choose their
  // input by CommandLineMode_.
  CommandLineMode_ = mode;
  ReadSource();
}

void TZnCmdLineParser::SetUsageFormat(std::int32_t value) {
  UsageFormat_ = value;
}
// Takes effect at the next lookup, since names are folded when compared and not when stored.
// Registration looks names up too, so "A" and "a" registered before this is switched on stay two
// options, and the first one wins afterwards.
void TZnCmdLineParser::SetIgnoreCase(bool value) {
  IgnoreCase_ = value;
}
// With duplicates allowed, lookups still return the first match, so the parse records an
// occurrence on the earliest option of that name and not on the later ones.
void TZnCmdLineParser::SetAllowDuplicateOptions(bool value) {
  AllowDuplicateOptions_ = value;
}

// An empty marker switches the feature off for a parse, because PrepareParams skips empty entries
// before comparing. A lone "--" is then a bare prefix and no longer ends the options.
void TZnCmdLineParser::SetEndOfOptionsMarker(std::string_view value) {
  if (EndOfOptionsMarker_ != value)
    EndOfOptionsMarker_ = value;
}

// Read by PrepareParams, so it has to be set before Parse. Positions there start at 1, so 0 or a
// negative value selects no command.
void TZnCmdLineParser::SetCommandPosition(std::int32_t value) {
  CommandPosition_ = value;
}

// ---------------------------------------------------------------------------------------------
// Command-line acquisition
//
// Mode 0 on a platform with a typed command line (Windows) splits that text with
// SplitCommandLine. Where there is none (POSIX) the shell has already split the words and removed
// the quoting, so mode 0 takes argv[1..] exactly as the process received them and CommandLine is
// the text mode 1 builds; re-splitting that joined text would tear apart an argument like `a" b`.

std::string TZnCmdLineParser::ReadCommandLine() const {
  // BuildArgv repeats this condition; the two must agree, or CommandLine and Argv would describe
  // different inputs.
  const bool typed = CommandLineMode_ == clmProcessCommandLine && Source_->HasTypedCommandLine();
  const std::string text =
      typed ? Source_->ProcessCommandLine() : JoinArgumentVector(Source_->ArgumentVector());
  return std::string(Strings::TrimBlanksLeft(text));
}

void TZnCmdLineParser::BuildArgv() {
  // A change of mode runs this again, and both branches below append.
  Argv_.clear();
  if (CommandLineMode_ == clmProcessCommandLine && Source_->HasTypedCommandLine()) {
    // The text is fetched again rather than taken from CommandLine; the first word is the
    // program name.
    TArgv all;
    SplitCommandLine(Source_->ProcessCommandLine(), all);
    AppendArguments(all, Argv_);
  } else if (CommandLineMode_ == clmProcessCommandLine || CommandLineMode_ == clmArgumentVector) {
    // These items are already separate words and are copied without another split, so an argument
    // with blanks stays whole. A mode value other than the two known ones leaves the list empty.
    AppendArguments(Source_->ArgumentVector(), Argv_);
  }
  ArgCount_ = ToInt32(Argv_.size());
}

// ---------------------------------------------------------------------------------------------
// Registration

std::int32_t TZnCmdLineParser::AppendOption() {
  Options_.emplace_back(); // a fresh record: empty names, ValueName "ARG"
  // An index is returned because a later append may move the records and make a reference into
  // Options_ invalid.
  return ToInt32(Options_.size()) - 1;
}

void TZnCmdLineParser::RegisterOption(std::string_view shortName, std::string_view longName,
                                      TClpValueType valueType, bool flag, bool hidden,
                                      std::string_view description, std::string_view valueName,
                                      std::string_view group) {
  // Trimming comes before the empty test, so a name made of blanks counts as absent.
  shortName = Strings::TrimBlanks(shortName);
  longName = Strings::TrimBlanks(longName);
  if (shortName.empty() && longName.empty())
    return;
  std::int32_t index = -1;
  // The short name is tried first and the long name only if that finds nothing. If the two names
  // belong to different options, the one with the short name is updated.
  if (!AllowDuplicateOptions_) {
    if (!shortName.empty())
      index = FindShortOption(shortName);
    if (index < 0 && !longName.empty())
      index = FindLongOption(longName);
  }
  if (index < 0)
    index = AppendOption();
  TClpOption& option = Options_[static_cast<std::size_t>(index)];
  // Both names are overwritten, even by an empty one: registering "o" alone over an option known
  // as "o" and "output" removes its long name and makes it ontShort.
  option.LongName = longName;
  option.ShortName = shortName;
  ApplySettings(option, valueType, flag, hidden, description, valueName, group);
  if (!shortName.empty() && !longName.empty())
    option.NameType = ontShortAndLong;
  else
    option.NameType = shortName.empty() ? ontLong : ontShort;
}

void TZnCmdLineParser::RegisterShortOption(std::string_view shortName, TClpValueType valueType,
                                           bool flag, bool hidden, std::string_view description,
                                           std::string_view valueName, std::string_view group) {
  // The lookup uses this one name only. A long option "v" registered earlier gains the short form
  // here and answers to both -v and --v, while a long option "verbose" is not found by "v" and a
  // separate record is added.
  TClpOption& option = RegisterOneName(shortName, ontShort, ontLong);
  option.ShortName = shortName;
  ApplySettings(option, valueType, flag, hidden, description, valueName, group);
}

void TZnCmdLineParser::RegisterLongOption(std::string_view longName, TClpValueType valueType,
                                          bool flag, bool hidden, std::string_view description,
                                          std::string_view valueName, std::string_view group) {
  TClpOption& option = RegisterOneName(longName, ontLong, ontShort);
  option.LongName = longName;
  ApplySettings(option, valueType, flag, hidden, description, valueName, group);
}

TClpOption& TZnCmdLineParser::RegisterOneName(std::string_view name, TClpOptionNameType own,
                                              TClpOptionNameType other) {
  // Looks among both kinds of names, so that a short name can be added to a long-only option
  // and the other way round.
  std::int32_t index = AllowDuplicateOptions_ ? -1 : FindOption(name);
  const bool isNew = index < 0;
  if (isNew)
    index = AppendOption();
  // The reference is taken after the possible append, which may reallocate Options_. The caller
  // must finish with it before anything else is registered.
  TClpOption& option = Options_[static_cast<std::size_t>(index)];
  // A new record gets its own kind. An option known only by the other kind becomes
  // ontShortAndLong, and one that already has both keeps both.
  if (isNew)
    option.NameType = own;
  else if (option.NameType == other)
    option.NameType = ontShortAndLong;
  else if (option.NameType != ontShortAndLong)
    option.NameType = own;
  return option;
}

void TZnCmdLineParser::AddCommand(const TClpCommand& command) {
  Commands_.push_back(command);
}

void TZnCmdLineParser::AddStickedParam(const TClpStickedParam& stickedParam) {
  // Nothing checks for a position already in use; FindStickedParam returns the first entry, so a
  // second one for the same position never receives a value.
  StickedParams_.push_back(stickedParam);
}

void TZnCmdLineParser::AddOptionExtraInfo(const TClpOptionExtraInfo& extraInfo) {
  OptionsExtraInfo_.push_back(extraInfo);
}

// ---------------------------------------------------------------------------------------------
// Lookups

std::int32_t TZnCmdLineParser::FindOptionIn(std::string TClpOption::*name,
                                            std::string_view value) const {
  // An option without a short or a long name stores it as an empty string, so without this test an
  // empty query would match the first such option.
  if (value.empty())
    return -1;
  // The wanted name is folded once, outside the loop; name selects whether ShortName or LongName
  // is compared.
  const std::string wanted = FoldCase(value, IgnoreCase_);
  for (std::size_t i = 0; i < Options_.size(); ++i)
    if (FoldCase(Options_[i].*name, IgnoreCase_) == wanted)
      return ToInt32(i);
  return -1;
}

std::int32_t TZnCmdLineParser::FindShortOption(std::string_view name) const {
  return FindOptionIn(&TClpOption::ShortName, name);
}

std::int32_t TZnCmdLineParser::FindLongOption(std::string_view name) const {
  return FindOptionIn(&TClpOption::LongName, name);
}

std::int32_t TZnCmdLineParser::FindOption(std::string_view name) const {
  const std::int32_t index = FindShortOption(name);
  // A short name anywhere in the list wins over a long name, even one of an option registered
  // earlier.
  return index >= 0 ? index : FindLongOption(name);
}

std::int32_t TZnCmdLineParser::FindCommand(std::string_view name) const {
  const std::string wanted = FoldCase(name, IgnoreCase_);
  for (std::size_t i = 0; i < Commands_.size(); ++i) {
    const TClpCommand& command = Commands_[i];
    if (FoldCase(command.Name, IgnoreCase_) == wanted ||
        FoldCase(command.ShortName, IgnoreCase_) == wanted)
      return ToInt32(i);
  }
  return -1;
}

bool TZnCmdLineParser::IsCommandRegistered(std::string_view name) const {
  return FindCommand(name) >= 0;
}

std::int32_t TZnCmdLineParser::FindStickedParam(std::int32_t position) const {
  for (std::size_t i = 0; i < StickedParams_.size(); ++i)
    if (StickedParams_[i].Position == position)
      return ToInt32(i);
  return -1;
}

bool TZnCmdLineParser::IsStickedParamPosition(std::int32_t position) const {
  return FindStickedParam(position) >= 0;
}

std::int32_t TZnCmdLineParser::FindOptionExtraInfo(std::string_view name) const {
  for (std::size_t i = 0; i < OptionsExtraInfo_.size(); ++i)
    if (OptionsExtraInfo_[i].OptionName == name)
      return ToInt32(i);
  return -1;
}

bool TZnCmdLineParser::GetOptionExtraInfo(std::string_view name, TClpOptionExtraInfo& info) const {
  // Reset before the search, so a failed lookup leaves no old data in info. For the same reason
  // name must not refer to text held inside info.
  info = TClpOptionExtraInfo();
  const std::int32_t index = FindOptionExtraInfo(name);
  if (index < 0)
    return false;
  info = OptionsExtraInfo_[static_cast<std::size_t>(index)];
  return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool TZnCmdLineParser::IsShortOptionExists(std::string_view name) const {
  const std::int32_t index = FindShortOption(name);
  // An unregistered name gives false, just like a registered option that was not given.
  return index >= 0 && Options_[static_cast<std::size_t>(index)].Exists;
}

bool TZnCmdLineParser::IsLongOptionExists(std::string_view name) const {
  const std::int32_t index = FindLongOption(name);
  return index >= 0 && Options_[static_cast<std::size_t>(index)].Exists;
}

bool TZnCmdLineParser::IsOptionExists(std::string_view name) const {
  return IsShortOptionExists(name) || IsLongOptionExists(name);
}

std::int32_t TZnCmdLineParser::ErrorCount() const {
  return ToInt32(Errors_.size());
}

std::string TZnCmdLineParser::ErrorsStr() const {
  std::string text;
  for (const TClpError& error : Errors_) {
    text += error.Param;
    text += " - ";
    text += error.Message;
    text += "  (Position: ";
    // Index counts from 0 and the text from 1, so an error at index 1 reads "name - Unregistered
    // option  (Position: 2)".
    text += std::to_string(error.Index + 1);
    text += ')';
    text += LineBreak;
  }
  // Removes the line break that the loop adds after the last error.
  return std::string(Strings::TrimBlanksRight(text));
}

std::int32_t TZnCmdLineParser::UnknownParamCount() const {
  return ToInt32(UnknownParams_.size());
}

// Out-of-range indexes throw rather than read past the list: a caller's slip must not become a
// memory fault.
TClpUnknownParam TZnCmdLineParser::GetUnknownParam(std::int32_t index) const {
  // A negative index becomes a huge unsigned value in the cast, so at() rejects it as well.
  return UnknownParams_.at(static_cast<std::size_t>(index));
}

std::int32_t TZnCmdLineParser::ParsedParamCount() const {
  return ToInt32(ParsedParams_.size());
}

TClpParam TZnCmdLineParser::GetParsedParam(std::int32_t index) const {
  return ParsedParams_.at(static_cast<std::size_t>(index));
}

std::int32_t TZnCmdLineParser::ShortOptionCount() const {
  // An option with both names is counted here and in LongOptionCount, so the two counts can add up
  // to more than the number of options.
  std::int32_t count = 0;
  for (const TClpOption& option : Options_)
    count += option.ShortName.empty() ? 0 : 1;
  return count;
}

std::int32_t TZnCmdLineParser::LongOptionCount() const {
  std::int32_t count = 0;
  for (const TClpOption& option : Options_)
    count += option.LongName.empty() ? 0 : 1;
  return count;
}

// ---------------------------------------------------------------------------------------------
// Parsing

void TZnCmdLineParser::Parse() {
  // Types must be assigned first: ParseParams looks ahead at the type of the next parameter to
  // decide whether it can be a value.
  PrepareParams();
  ParseParams();
}

TClpParamType TZnCmdLineParser::ClassifyParam(std::string_view text) const {
  // Tested first because the default marker equals LongOptionPrefix; after the bare-prefix test
  // "--" would never end the options. The comparison is exact, whatever IgnoreCase says.
  if (text == EndOfOptionsMarker_)
    return ptEndOfOptions;
  // Guards the front() calls below, which need at least one character.
  if (text.empty())
    return ptPlain;
  if (text.front() == '"')
    return ptQuoted;
  if (text == LongOptionPrefix)
    return ptBarePrefix;
  // Catches "-", "/", "-=" and "/=", which have a prefix but no name; the next test does the same
  // for "--=".
  if (IsShortPrefixChar(text.front()) &&
      (text.size() == 1 || (text.size() == 2 && text[1] == ValueSeparator)))
    return ptBarePrefix;
  if (text.size() == LongOptionPrefix.size() + 1 && text.starts_with(LongOptionPrefix) &&
      text.back() == ValueSeparator)
    return ptBarePrefix;
  // Has to come before the short test, since "--name" also begins with a short prefix character.
  if (text.starts_with(LongOptionPrefix)) {
    const bool hasValue =
        text.substr(LongOptionPrefix.size()).find(ValueSeparator) != std::string_view::npos;
    return hasValue ? ptLongOptionWithValue : ptLongOption;
  }
  if (IsShortPrefixChar(text.front())) {
    // All text after the one prefix character is a single name: "-abc" is the option "abc" and not
    // three options, and "/usr/bin" is the option "usr/bin".
    const bool hasValue = text.substr(1).find(ValueSeparator) != std::string_view::npos;
    return hasValue ? ptShortOptionWithValue : ptShortOption;
  }
  return ptPlain;
}

void TZnCmdLineParser::PrepareParams() {
  ParsedParams_.clear();
  for (std::size_t a = 0; a < Argv_.size(); ++a) {
    const std::string& entry = Argv_[a];
    // A skipped entry still uses up its position, because position and ArgIndex count over Argv_.
    // Indexes into ParsedParams_ can therefore be lower than ArgIndex.
    if (entry.empty())
      continue;
    const std::int32_t position = ToInt32(a) + 1;
    TClpParam param;
    param.Param = entry;
    param.ArgIndex = ToInt32(a);
    // Position outranks form: "-x" at the command position is a command and not an option. If a
    // position is both, the command wins.
    if (CommandPosition_ == position)
      param.ParamType = ptCommand;
    else if (IsStickedParamPosition(position))
      param.ParamType = ptStickedParam;
    else
      param.ParamType = ClassifyParam(entry);
    ParsedParams_.push_back(std::move(param));
  }
}

void TZnCmdLineParser::ParseParams() {
  const std::int32_t count = ParsedParamCount();
  for (std::int32_t i = 0; i < count; ++i) {
    // Works on a copy that is written back after ParseParam. TakeNextValue changes the next
    // element directly, so the write-back does not undo its mark.
    TClpParam cur = ParsedParams_[static_cast<std::size_t>(i)];
    if (cur.Parsed)
      continue; // consumed as the value of the option before it
    if (cur.ParamType == ptEndOfOptions) {
      // Nothing after the marker is an option or a free parameter.
      ParsedParams_[static_cast<std::size_t>(i)].Parsed = true;
      // When the marker is the last parameter, the start equals the list size and nothing is
      // collected.
      CollectParamsAfterEndMarker(i + 1);
      break;
    }
    // The last parameter has no successor and passes -1, which TakeNextValue refuses.
    cur.Parsed = ParseParam(cur, i, i < count - 1 ? i + 1 : -1);
    ParsedParams_[static_cast<std::size_t>(i)] = cur;
  }

  // Leftovers are reported after all errors of the loop above, in parameter order.
  for (std::size_t j = 0; j < ParsedParams_.size(); ++j) {
    // Still unmarked here are only the free parameters that ParseParam refused because
    // AcceptAllNonOptions_ is off.
    const TClpParam& param = ParsedParams_[j];
    if (param.Parsed)
      continue;
    AddError(param.Param, "Unknown parameter", ToInt32(j));
    AddUnknownParam(param.Param, ToInt32(j));
  }
}

bool TZnCmdLineParser::ParseParam(TClpParam& cur, std::int32_t index, std::int32_t next) {
  switch (cur.ParamType) {
  case ptCommand:
    if (IsCommandRegistered(cur.Param)) {
      // Stores the text as typed, which may be the command's short name or, with IgnoreCase,
      // differ in case from the registered name.
      SelectedCommand_ = cur.Param;
    } else {
      SelectedCommand_.clear();
      AddError(cur.Param, "Unknown command", index);
    }
    // True for an unknown command too; it already has its error, and false would add "Unknown
    // parameter" for the same text.
    return true;
  case ptStickedParam: {
    const std::int32_t k = FindStickedParam(index + 1);
    if (k >= 0)
      StickedParams_[static_cast<std::size_t>(k)].Value = cur.Param;
    else
      AddError(cur.Param,
               "Sticked parameter not registered at position " + std::to_string(index + 1), index);
    return true;
  }
  case ptShortOption:
  case ptShortOptionWithValue:
  case ptLongOption:
  case ptLongOptionWithValue:
    ParseOption(cur, index, next);
    return true; // an option is never also an unknown parameter
  case ptPlain:
  case ptBarePrefix:
  case ptQuoted:
  case ptEndOfOptions:
    break;
  }
  // Reached by plain, quoted and bare-prefix parameters that no option has taken. Returning false
  // leaves the report to the last loop of ParseParams.
  if (!AcceptAllNonOptions_)
    return false;
  AddUnknownParam(cur.Param, index);
  return true;
}

void TZnCmdLineParser::ParseOption(TClpParam& cur, std::int32_t index, std::int32_t next) {
  bool hasValue = false;
  const bool isShort = cur.ParamType == ptShortOption || cur.ParamType == ptShortOptionWithValue;
  std::string name = cur.Param.substr(isShort ? 1 : LongOptionPrefix.size());
  std::string value;
  if (cur.ParamType == ptShortOptionWithValue || cur.ParamType == ptLongOptionWithValue) {
    hasValue = true;
    // The search cannot fail, because ClassifyParam gives these types only when a separator
    // follows the prefix. For "--define=a=b" the name is "define=a=b" and at is 6, giving the
    // value "a=b" and the name "define".
    const std::size_t at = name.find(ValueSeparator); // later separators belong to the value
    value = name.substr(at + 1);
    // Cuts the name only after the value has been copied out of the same string.
    name.resize(at);
  }
  cur.ParsedName = name;
  // The prefix decides which names are searched: "-output" does not find an option that has
  // "output" only as its long name.
  const std::int32_t k = isShort ? FindShortOption(name) : FindLongOption(name);
  if (k < 0) {
    // An unregistered option takes no following parameter, so in "-q red" the text "red" is
    // handled as a free parameter.
    AddError(name, "Unregistered option", index);
  } else {
    TClpOption& option = Options_[static_cast<std::size_t>(k)];
    // Set before the value is checked, so an option that lacks its required value still counts as
    // given.
    option.Exists = true;
    if (option.ValueType == vtRequired || option.ValueType == vtOptional) {
      // An attached value wins, even an empty one: "--out=" satisfies vtRequired with an empty
      // string and leaves the next parameter alone. An optional value that is missing raises no
      // error and leaves option.Value as it was.
      if (hasValue) {
        option.Value = value;
      } else if (TakeNextValue(next, value)) {
        option.Value = value;
        hasValue = true;
      } else if (option.ValueType == vtRequired) {
        AddError(name, "Option requires value", index);
      }
    }
    // Only an attached value gets here, as in "-v=red". For "-v red" no value is taken and "red"
    // is parsed on its own. The refused text is kept in cur.Value but not in the option.
    if (hasValue && option.ValueType == vtNone)
      AddError(name, "Option does not accept value", index);
    option.Processed = true;
  }
  if (hasValue)
    cur.Value = value;
}

// Only plain text or a quoted text can serve as a value, so "-t -c red" leaves -t without one;
// a value that begins with a dash must be given in double quotes.
bool TZnCmdLineParser::TakeNextValue(std::int32_t next, std::string& value) {
  if (next <= 0)
    return false;
  // A reference, because the mark set below must reach the list. Parameters at a command or
  // sticked position have their own types and are never taken as values.
  TClpParam& candidate = ParsedParams_[static_cast<std::size_t>(next)];
  if (candidate.ParamType != ptPlain && candidate.ParamType != ptQuoted)
    return false;
  // A quoted text is taken with its quotes, so the option's value still contains them.
  value = candidate.Param;
  // Makes ParseParams skip this parameter, which would otherwise be handled a second time as a
  // free one.
  candidate.Parsed = true;
  return true;
}

void TZnCmdLineParser::AddError(std::string_view param, std::string_view message,
                                std::int32_t index) {
  // Both texts are copied into the record, so the caller's strings need not outlive the call.
  Errors_.push_back(TClpError{std::string(param), std::string(message), index});
}

void TZnCmdLineParser::AddUnknownParam(std::string_view param, std::int32_t index) {
  UnknownParams_.push_back(TClpUnknownParam{std::string(param), index});
}

void TZnCmdLineParser::CollectParamsAfterEndMarker(std::int32_t start) {
  for (std::size_t j = static_cast<std::size_t>(start); j < ParsedParams_.size(); ++j) {
    // These texts go to their own list, unchanged and whatever their type, so "-x" after the
    // marker sets no option.
    ParamsAfterEndMarker_.push_back(ParsedParams_[j].Param);
    // Keeps the last loop of ParseParams from reporting them as unknown.
    ParsedParams_[j].Parsed = true;
  }
}

} // namespace Orx::CmdLineParser
