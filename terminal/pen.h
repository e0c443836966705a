#pragma once
// The terminal's pen: the colours and attributes it draws the next character with, as the SGR
// sequences of a text leave them. Every code that ECMA-48 and the common terminals give a
// meaning is modelled; a code without one is kept as it came and written again with the pen,
// and so is a colour in the colon form, which terminals read in more than one way.
// Pure and bounded: parameters in, a value out, and a value back into SGR parameters.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/colors.h"

namespace Orx::Terminal {

/// One colour of the pen: the terminal's default, a palette entry (0-7 for SGR 30-37, 8-15 for
/// 90-97), an entry of the 256 colours (38;5;n), a true colour (38;2;r;g;b, 0xRRGGBB), or a
/// colour set in the colon form (38:5:n, 38:2:[space]:r:g:b), kept as the text wrote it.
///
/// The colon forms are kept as they came because terminals read them differently: 38:2:r:g:b
/// without the colour-space field is r, g, b to some and a colour space r, then g, b and 0, to
/// others (xterm.js, libvterm). Written back as they came, they set whatever colour the terminal
/// took from them the first time. The ';' forms and the sixteen colours mean one thing to all.
struct TPenColor {
  enum class TKind : std::uint8_t { Default, Palette, Indexed, Rgb, AsWritten };
  /// Room for a colon form as it came: more than the longest with its values in the fewest
  /// digits ("58:2:99999:255:255:255"). A longer one, with leading zeros, is kept as a code
  /// without a meaning here (TPen::Unknown), which is written again after its side, as long as
  /// it fits there; it is dropped otherwise.
  static constexpr std::size_t WrittenCapacity = 28;

  TKind Kind = TKind::Default;
  std::uint8_t WrittenSize = 0;
  union {
    std::uint32_t Value = 0;            ///< the others: the index or 0xRRGGBB
    char Written[WrittenCapacity]; ///< AsWritten: the group, "38:2::255:128:0"
  };

  std::string_view AsWritten() const { return {Written, WrittenSize}; }
  friend bool operator==(const TPenColor& a, const TPenColor& b);
};

/// The pen's on/off attributes, one bit each.
enum TPenFlag : std::uint32_t {
  PenBold = 1u << 0,
  PenFaint = 1u << 1,
  PenItalic = 1u << 2,
  PenSlowBlink = 1u << 3,
  PenRapidBlink = 1u << 4,
  PenInverse = 1u << 5,
  PenHidden = 1u << 6,
  PenStrike = 1u << 7,
  PenFraktur = 1u << 8,
  PenProportional = 1u << 9,
  PenFramed = 1u << 10,
  PenEncircled = 1u << 11,
  PenOverline = 1u << 12,
  PenSuperscript = 1u << 13,
  PenSubscript = 1u << 14,
};

/// Underline styles: SGR 4 or 4:1, 21 or 4:2, then 4:3 to 4:5.
enum class TUnderline : std::uint8_t { None, Single, Double, Curly, Dotted, Dashed };

struct TPen {
  /// Room for the codes the pen does not know, kept as they came.
  static constexpr std::size_t UnknownCapacity = 32;

  TPenColor Fg, Bg, UnderlineColor;
  std::uint32_t Flags = 0; ///< TPenFlag bits
  TUnderline Underline = TUnderline::None;
  std::uint8_t Font = 0;     ///< 0 the primary font, 1-9 the alternatives (SGR 11-19)
  std::uint8_t Ideogram = 0; ///< 0 none, 1-5 for SGR 60-64
  /// Codes without a meaning here, in the order they came, each behind a byte of its length
  /// (a code may hold ';': "38;3;1;2;3"), the oldest dropped when room runs out. One whose
  /// number is a colour's (30-39, 38:..., 48;3;...) may set that side on some terminal: a code
  /// with a meaning that sets the side drops it, and it goes out again after the side.
  char Unknown[UnknownCapacity] = {};
  std::uint8_t UnknownSize = 0;

  bool IsDefault() const;
  friend bool operator==(const TPen& a, const TPen& b);
};

/// Applies the parameters of one SGR sequence (the bytes between ESC [ and m) to pen.
void ApplySgr(TPen& pen, std::string_view parameters);

/// The pen with the program's colours, palette entries, on the sides it sets.
TPen WithColors(const TPen& pen, TTerminalColors colors);

/// Room for the SGR parameters of any pen, with the "0" that starts from the defaults.
inline constexpr std::size_t MaxPenParameters = 224;

/// Writes "0" and the parameters that set pen from the defaults ("0;1;38;5;22") into out;
/// returns their length. The colon forms and the codes without a meaning go out as they came.
std::size_t FormatPen(const TPen& pen, char (&out)[MaxPenParameters]) noexcept;

/// The parameters that take a terminal from pen `from` to pen `to` when the two differ in their
/// colours only: those of each side that differs; empty when they are equal. A colour kept as
/// written goes out as written, and a side's codes without a meaning go out again after it.
std::size_t FormatSideChanges(const TPen& from, const TPen& to,
                              char (&out)[MaxPenParameters]) noexcept;

/// Room for the longest change of the program's colours: CSI, the parameters, the final byte.
inline constexpr std::size_t MaxColorChange = 2 + MaxPenParameters + 1;

/// The SGR sequence that takes the terminal from the program's colours `from` to `to` over the
/// text's pen `text`, at out, which has room for MaxColorChange bytes; returns its length, 0
/// where the two show the same. One rule over every pen: SGR 0 where the terminal goes back to
/// its default pen (the text in the terminal's defaults, the program's colours both
/// TerminalDefault); otherwise the sides that change, each with what shows there once it has:
/// the program's colour, or the text's own as the text wrote it, and the text's codes without
/// a meaning that may set that side (FormatSideChanges). Over a pen of the text's own a reset
/// and the whole pen is shorter now and then ("0;35" for "35;49"), but it would be a second
/// rule, and a reset makes the terminal forget what the pen does not know of itself.
std::size_t FormatColorChange(const TPen& text, TTerminalColors from, TTerminalColors to,
                              char* out) noexcept;

} // namespace Orx::Terminal
