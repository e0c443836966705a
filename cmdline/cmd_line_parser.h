#pragma once
// Module Orx.CmdLineParser: a general command-line parser. Holds the options a program registers,
// the argument list taken from the process command line, and what one parse of that list yields:
// the parsed parameters in command-line order, the free (unknown) parameters and the errors. It
// also builds the options list of a help screen. It never prints.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/command_line_source.h"
#include "support/strings.h"

namespace Orx::CmdLineParser {

// ---------------------------------------------------------------------------------------------
// Module constants

inline constexpr std::string_view LongOptionPrefix = "--";
/// A single leading character of this set marks a short option.
inline constexpr std::string_view ShortOptionPrefixChars = "-/";
inline constexpr char ValueSeparator = '=';
inline constexpr std::string_view DefaultEndOfOptionsMarker = "--";
inline constexpr std::string_view DefaultValueName = "ARG";
using Strings::LineBreak;
/// The characters after which the usage text may break a line.
inline constexpr std::string_view WordBreakChars = " \",@!#$%()*+-.:;<=>[\\]^{|}~";

// ---------------------------------------------------------------------------------------------
// Enumerations (32-bit signed, values fixed)

enum TClpValueType : std::int32_t { vtNone = 0, vtRequired = 1, vtOptional = 2 };

/// Which names an option has; ontNotSet is seen only inside registration.
enum TClpOptionNameType : std::int32_t {
  ontNotSet = 0,
  ontShort = 1,
  ontLong = 2,
  ontShortAndLong = 3
};

enum TClpParamType : std::int32_t {
  ptCommand = 0,
  ptStickedParam = 1,
  ptPlain = 2,
  ptShortOption = 3,
  ptShortOptionWithValue = 4,
  ptLongOption = 5,
  ptLongOptionWithValue = 6,
  ptBarePrefix = 7,
  ptEndOfOptions = 8,
  ptQuoted = 9
};

enum TClpCommandLineMode : std::int32_t { clmProcessCommandLine = 0, clmArgumentVector = 1 };

/// Layouts of OptionsUsageStr; UsageFormat holds one of them as a plain 32-bit value.
enum TClpUsageFormat : std::int32_t { ufPlain = 0, ufAligned = 1, ufTwoColumns = 2 };

// ---------------------------------------------------------------------------------------------
// Records

/// The argument list, without the program name.
using TArgv = std::vector<std::string>;

/// One registered option.
struct TClpOption {
  std::string ShortName; ///< written after one prefix character (-x, /x); may be several chars
  std::string LongName;  ///< written after LongOptionPrefix (--name)
  std::string Value;     ///< the last value given on the command line
  TClpValueType ValueType = vtNone;
  TClpOptionNameType NameType = ontNotSet;
  bool Flag = false; ///< stored at registration; the parser never reads it
  bool Exists = false;
  bool Processed = false;
  bool Hidden = false; ///< left out of the usage text
  std::string Description;
  std::string ValueName = std::string(DefaultValueName);
  std::string Group;
};

/// One non-empty entry of the argument list, as classified and parsed.
struct TClpParam {
  std::string Param;      ///< unchanged from the argument list, prefix and quotes included
  std::string ParsedName; ///< options only: the name without prefix and attached value
  std::string Value;      ///< options only: the value it received
  TClpParamType ParamType = ptPlain;
  std::int32_t ArgIndex = 0; ///< index in the argument list, from 0
  bool Parsed = false;
};

/// One parse error.
struct TClpError {
  std::string Param;      ///< the parameter text, or the option name for option errors
  std::string Message;    ///< one of the fixed error messages
  std::int32_t Index = 0; ///< position among the parsed parameters, from 0
};

/// One free parameter: neither an option nor an option's value.
struct TClpUnknownParam {
  std::string Param; ///< unchanged from the argument list, quotes included
  std::int32_t Index = 0;
};

/// One command that may stand at the command position; either name is accepted.
struct TClpCommand {
  std::string Name;
  std::string ShortName;
  std::string Description; ///< the parser never reads it
  std::int32_t Tag = 0;    ///< the parser never reads it
};

/// One parameter bound to a fixed position in the argument list.
struct TClpStickedParam {
  std::int32_t Position = 0; ///< from 1
  std::string Value;         ///< filled by the parse
  std::string Name;          ///< the parser never reads it
  std::string Description;   ///< the parser never reads it
};

/// Extra help lines shown under one option in the usage text.
struct TClpOptionExtraInfo {
  std::string OptionName;  ///< the short or long name of the option it belongs to
  std::int32_t Indent = 0; ///< blanks put before each line
  std::string Info;        ///< lines separated by LineBreak
};

using TClpOptions = std::vector<TClpOption>;
using TClpParams = std::vector<TClpParam>;
using TClpErrors = std::vector<TClpError>;
using TClpUnknownParams = std::vector<TClpUnknownParam>;
using TClpCommands = std::vector<TClpCommand>;
using TClpStickedParams = std::vector<TClpStickedParam>;
using TClpOptionsExtraInfo = std::vector<TClpOptionExtraInfo>;

// ---------------------------------------------------------------------------------------------
// Module functions

/// Appends the arguments of a typed command line to args. Blanks separate words; a double quote
/// after a blank, after '=' or at the very start opens a quoted section, which only a double
/// quote followed by a blank (consumed) or the end of the text closes. Quotes stay in the text.
void SplitCommandLine(std::string_view text, TArgv& args);

/// s without one enclosing pair of quoteChar when it has at least two characters and both ends
/// are quoteChar; otherwise s unchanged.
std::string TrimQuotes(std::string_view s, char quoteChar);

/// 1-based position of the last WordBreakChars character at or before position, or -1 when there
/// is none or position lies outside 1..text length.
std::int32_t FindBreakPos(std::string_view text, std::int32_t position);

/// Word-wraps text to maxLineLen after WordBreakChars; continuation lines get indent blanks and
/// lose blanks at both ends; a word wider than the room is cut. Lines end with LineBreak; the end
/// of the result is trimmed. Text not longer than indent, or maxLineLen 0, is returned unchanged.
std::string WrapText(std::string_view text, std::int32_t maxLineLen, std::int32_t indent);

// ---------------------------------------------------------------------------------------------
// The parser

class TZnCmdLineParser {
public:
  /// Reads the process command line through ProcessCommandLineSource, in mode 0.
  TZnCmdLineParser();
  /// Reads the command line through source, which must outlive the parser (a change of mode
  /// reads it again).
  explicit TZnCmdLineParser(TCommandLineSource& source);
  ~TZnCmdLineParser();
  TZnCmdLineParser(const TZnCmdLineParser&) = delete;
  TZnCmdLineParser& operator=(const TZnCmdLineParser&) = delete;

  // Settings. Call them before registering options and parsing.

  void SetAcceptAllNonOptions(bool value);
  /// On a change of mode reads the command line again and rebuilds Argv; the same mode reads
  /// nothing.
  void SetCommandLineMode(TClpCommandLineMode mode);
  /// One of TClpUsageFormat.
  void SetUsageFormat(std::int32_t value);
  /// Option and command names compared ignoring the case of ASCII a-z.
  void SetIgnoreCase(bool value);
  /// Registration always appends instead of updating an option of the same name.
  void SetAllowDuplicateOptions(bool value);
  void SetEndOfOptionsMarker(std::string_view value);
  /// Position (from 1) in the argument list at which a command stands; -1 for none.
  void SetCommandPosition(std::int32_t value);

  bool AcceptAllNonOptions() const { return AcceptAllNonOptions_; }
  TClpCommandLineMode CommandLineMode() const { return CommandLineMode_; }
  std::int32_t UsageFormat() const { return UsageFormat_; }
  bool IgnoreCase() const { return IgnoreCase_; }
  bool AllowDuplicateOptions() const { return AllowDuplicateOptions_; }
  const std::string& EndOfOptionsMarker() const { return EndOfOptionsMarker_; }
  std::int32_t CommandPosition() const { return CommandPosition_; }

  // Registration. Never fails; blank names make RegisterOption do nothing.

  /// Registers an option by short name, long name or both (both trimmed of bytes up to 32), or
  /// updates the option that already has the short or else the long name, in place.
  void RegisterOption(std::string_view shortName, std::string_view longName,
                      TClpValueType valueType, bool flag, bool hidden, std::string_view description,
                      std::string_view valueName, std::string_view group);
  /// Registers an option by short name (used as given), or gives the option that already has
  /// this name as a short or a long name this short name and the new settings.
  void RegisterShortOption(std::string_view shortName, TClpValueType valueType, bool flag,
                           bool hidden, std::string_view description, std::string_view valueName,
                           std::string_view group);
  /// The same by long name.
  void RegisterLongOption(std::string_view longName, TClpValueType valueType, bool flag,
                          bool hidden, std::string_view description, std::string_view valueName,
                          std::string_view group);

  /// Appends a command that the command position accepts.
  void AddCommand(const TClpCommand& command);
  /// Appends a parameter bound to a position.
  void AddStickedParam(const TClpStickedParam& stickedParam);
  /// Appends extra help lines for an option.
  void AddOptionExtraInfo(const TClpOptionExtraInfo& extraInfo);

  // Lookups: an index from 0, or -1; the first match in list order wins.

  /// -1 for an empty name.
  std::int32_t FindShortOption(std::string_view name) const;
  /// -1 for an empty name.
  std::int32_t FindLongOption(std::string_view name) const;
  /// FindShortOption, then FindLongOption.
  std::int32_t FindOption(std::string_view name) const;
  std::int32_t FindCommand(std::string_view name) const;
  bool IsCommandRegistered(std::string_view name) const;
  std::int32_t FindStickedParam(std::int32_t position) const;
  bool IsStickedParamPosition(std::int32_t position) const;
  /// Exact match on OptionName; IgnoreCase does not apply.
  std::int32_t FindOptionExtraInfo(std::string_view name) const;
  /// Empties info, then copies the entry for name into it; false when there is none.
  bool GetOptionExtraInfo(std::string_view name, TClpOptionExtraInfo& info) const;

  // Parsing and results.

  /// Classifies, then parses Argv; appends to the errors, the free parameters and the parameters
  /// after the end marker without emptying them first, so parse once.
  void Parse();
  /// The kind of a parameter text, by its prefix, quote and value separator.
  TClpParamType ClassifyParam(std::string_view text) const;

  /// The option with this short name occurred on the command line.
  bool IsShortOptionExists(std::string_view name) const;
  /// The option with this long name occurred, in its short or its long form.
  bool IsLongOptionExists(std::string_view name) const;
  /// IsShortOptionExists or IsLongOptionExists, which may be different options.
  bool IsOptionExists(std::string_view name) const;

  std::int32_t ErrorCount() const;
  /// One line per error: Param " - " Message "  (Position: " n ")", lines joined by LineBreak.
  std::string ErrorsStr() const;
  std::int32_t UnknownParamCount() const;
  /// A copy of the free parameter at index; throws std::out_of_range outside the list.
  TClpUnknownParam GetUnknownParam(std::int32_t index) const;
  std::int32_t ParsedParamCount() const;
  /// A copy of the parsed parameter at index; throws std::out_of_range outside the list.
  TClpParam GetParsedParam(std::int32_t index) const;
  /// Options with a non-empty ShortName, hidden ones included.
  std::int32_t ShortOptionCount() const;
  /// Options with a non-empty LongName, hidden ones included.
  std::int32_t LongOptionCount() const;

  /// The options list of a help screen: one entry per listed option (not hidden and, when
  /// groupName is not empty, of that group), in registration order, laid out by UsageFormat and
  /// wrapped to maxLineLen; entries joined by LineBreak, the end trimmed.
  std::string OptionsUsageStr(std::string_view linePrefix, std::string_view groupName,
                              std::int32_t maxLineLen, std::string_view descSeparator,
                              std::int32_t maxNamesWidth) const;

  const std::string& CommandLine() const { return CommandLine_; }
  const TArgv& Argv() const { return Argv_; }
  std::int32_t ArgCount() const { return ArgCount_; }
  const std::string& SelectedCommand() const { return SelectedCommand_; }
  const TClpOptions& Options() const { return Options_; }
  const TClpErrors& Errors() const { return Errors_; }
  const TArgv& ParamsAfterEndMarker() const { return ParamsAfterEndMarker_; }
  const TClpStickedParams& StickedParams() const { return StickedParams_; }

private:
  std::string ReadCommandLine() const;
  void BuildArgv();
  void ReadSource();
  std::int32_t AppendOption();
  /// The record that RegisterShortOption (own: ontShort) or RegisterLongOption (own: ontLong)
  /// fills: found by name or appended, with its NameType brought up to date.
  TClpOption& RegisterOneName(std::string_view name, TClpOptionNameType own,
                              TClpOptionNameType other);
  std::int32_t FindOptionIn(std::string TClpOption::*name, std::string_view value) const;

  void PrepareParams();
  void ParseParams();
  bool ParseParam(TClpParam& cur, std::int32_t index, std::int32_t next);
  void ParseOption(TClpParam& cur, std::int32_t index, std::int32_t next);
  bool TakeNextValue(std::int32_t next, std::string& value);
  void AddError(std::string_view param, std::string_view message, std::int32_t index);
  void AddUnknownParam(std::string_view param, std::int32_t index);
  void CollectParamsAfterEndMarker(std::int32_t start);

  TCommandLineSource* Source_;
  bool AcceptAllNonOptions_ = false;
  std::string CommandLine_;
  TArgv Argv_;
  std::int32_t ArgCount_ = 0;
  TClpErrors Errors_;
  TClpParams ParsedParams_;
  TClpOptions Options_;
  TArgv ParamsAfterEndMarker_;
  TClpCommands Commands_;
  TClpStickedParams StickedParams_;
  TClpUnknownParams UnknownParams_;
  TClpOptionsExtraInfo OptionsExtraInfo_;
  TClpCommandLineMode CommandLineMode_ = clmProcessCommandLine;
  std::string EndOfOptionsMarker_;
  bool IgnoreCase_ = false;
  bool AllowDuplicateOptions_ = false;
  std::int32_t UsageFormat_ = ufAligned;
  std::int32_t CommandPosition_ = -1;
  std::string SelectedCommand_;
};

} // namespace Orx::CmdLineParser
