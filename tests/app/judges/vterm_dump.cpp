// Prints the screens that libvterm shows for a batch of byte strings, one JSON object a line, in
// the order given; the same input and output as xterm_dump.js (see there), so that one reader
// takes both. Standard input holds the screens one after another, each a header line
// "COLUMNS ROWS LENGTH" and LENGTH bytes of terminal output.
//
// libvterm keeps no scrollback itself: the rows it pushes off the top are kept here. It tells
// neither whether a row goes on from the one above nor whether its parser is inside a sequence;
// the latter is found out after the screen is printed, by writing a digit: only a parser at rest
// draws it (inside a control sequence or a string a digit is a parameter or part of the string,
// after ESC the final byte of an escape sequence that draws nothing).

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Row = std::vector<VTermScreenCell>;

struct Screen {
  int columns = 0;
  std::vector<Row> pushed;  // the rows scrolled off the top, the oldest first
  bool damaged = false;
};

int keep_pushed_row(int columns, const VTermScreenCell* cells, void* user) {
  auto& screen = *static_cast<Screen*>(user);
  Row row(static_cast<size_t>(screen.columns), VTermScreenCell{});
  for (int x = 0; x < screen.columns; x++) {
    if (x < columns) row[static_cast<size_t>(x)] = cells[x];
    else row[static_cast<size_t>(x)].width = 1;
  }
  screen.pushed.push_back(std::move(row));
  return 1;
}

int note_damage(VTermRect, void* user) {
  static_cast<Screen*>(user)->damaged = true;
  return 1;
}

std::string colour_text(const VTermColor& colour, bool is_default) {
  if (is_default) return "default";
  if (VTERM_COLOR_IS_RGB(&colour)) {
    return "rgb:" + std::to_string(colour.rgb.red) + "," + std::to_string(colour.rgb.green) + "," +
           std::to_string(colour.rgb.blue);
  }
  // libvterm keeps the sixteen colours and the first sixteen of the 256 as one index.
  const unsigned index = colour.indexed.idx;
  return (index < 16 ? "palette:" : "256:") + std::to_string(index);
}

struct Style {
  VTermColor fg{}, bg{};
  bool bold = false, italic = false, blink = false, reverse = false, strike = false;
  int underline = 0, font = 0;

  std::string text() const {
    std::string out = "fg=" + colour_text(fg, VTERM_COLOR_IS_DEFAULT_FG(&fg)) +
                      " bg=" + colour_text(bg, VTERM_COLOR_IS_DEFAULT_BG(&bg));
    if (bold) out += " bold";
    if (italic) out += " italic";
    if (underline) out += " underline=" + std::to_string(underline);
    if (blink) out += " blink";
    if (reverse) out += " inverse";
    if (strike) out += " strike";
    if (font) out += " font=" + std::to_string(font);
    return out;
  }
};

Style style_of(const VTermScreenCell& cell) {
  Style style;
  style.fg = cell.fg;
  style.bg = cell.bg;
  style.bold = cell.attrs.bold;
  style.italic = cell.attrs.italic;
  style.blink = cell.attrs.blink;
  style.reverse = cell.attrs.reverse;
  style.strike = cell.attrs.strike;
  style.underline = static_cast<int>(cell.attrs.underline);
  style.font = static_cast<int>(cell.attrs.font);
  return style;
}

Style style_of_pen(const VTermState* state) {
  Style style;
  VTermValue value;
  auto get = [&](VTermAttr attr) {
    vterm_state_get_penattr(state, attr, &value);
    return value;
  };
  style.fg = get(VTERM_ATTR_FOREGROUND).color;
  style.bg = get(VTERM_ATTR_BACKGROUND).color;
  style.bold = get(VTERM_ATTR_BOLD).boolean;
  style.italic = get(VTERM_ATTR_ITALIC).boolean;
  style.blink = get(VTERM_ATTR_BLINK).boolean;
  style.reverse = get(VTERM_ATTR_REVERSE).boolean;
  style.strike = get(VTERM_ATTR_STRIKE).boolean;
  style.underline = get(VTERM_ATTR_UNDERLINE).number;
  style.font = get(VTERM_ATTR_FONT).number;
  return style;
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void append_utf8(std::string& out, uint32_t code) {
  auto put = [&](uint32_t byte) { out += static_cast<char>(byte); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

// The styles seen on one screen, each printed once; cells name them by index.
class Styles {
 public:
  size_t index(const Style& style) {
    const auto [at, added] = index_.try_emplace(style.text(), texts_.size());
    if (added) texts_.push_back(at->first);
    return at->second;
  }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::map<std::string, size_t> index_;
  std::vector<std::string> texts_;
};

std::string row_json(const Row& cells, Styles& styles) {
  // The cells after the last one that is neither erased nor in a style are left out.
  size_t used = cells.size();
  while (used > 0 && cells[used - 1].chars[0] == 0 && styles.index(style_of(cells[used - 1])) == 0)
    used--;
  std::string out = "{\"wrapped\":null,\"cells\":[";
  for (size_t x = 0; x < used; x++) {
    const VTermScreenCell& cell = cells[x];
    std::string chars;
    int width = cell.width;
    if (cell.chars[0] == static_cast<uint32_t>(-1)) {
      width = 0;  // the second half of a wide character
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; i++) append_utf8(chars, cell.chars[i]);
    }
    out += (x ? ",[" : "[") + json_string(chars) + "," + std::to_string(width) + "," +
           std::to_string(styles.index(style_of(cell))) + "]";
  }
  return out + "]}";
}

struct VTermDeleter {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

std::string dump(int columns, int rows, const std::string& data) {
  std::unique_ptr<VTerm, VTermDeleter> vt(vterm_new(rows, columns));
  vterm_set_utf8(vt.get(), 1);
  VTermScreen* vscreen = vterm_obtain_screen(vt.get());
  Screen screen;
  screen.columns = columns;
  VTermScreenCallbacks callbacks{};
  callbacks.sb_pushline = keep_pushed_row;
  callbacks.damage = note_damage;
  vterm_screen_set_callbacks(vscreen, &callbacks, &screen);
  vterm_screen_enable_altscreen(vscreen, 1);
  vterm_screen_reset(vscreen, 1);
  vterm_input_write(vt.get(), data.data(), data.size());

  VTermState* state = vterm_obtain_state(vt.get());
  Styles styles;
  Style plain;
  vterm_state_get_default_colors(state, &plain.fg, &plain.bg);
  styles.index(plain);  // index 0, which the left-out cells have

  std::string out = "{\"columns\":" + std::to_string(columns) +
                    ",\"scrollback\":" + std::to_string(screen.pushed.size()) + ",\"rows\":[";
  bool first = true;
  for (const Row& row : screen.pushed) {
    out += (first ? "" : ",") + row_json(row, styles);
    first = false;
  }
  Row row(static_cast<size_t>(columns));
  for (int y = 0; y < rows; y++) {
    for (int x = 0; x < columns; x++) vterm_screen_get_cell(vscreen, VTermPos{y, x}, &row[static_cast<size_t>(x)]);
    out += (first ? "" : ",") + row_json(row, styles);
    first = false;
  }
  const std::string pen = style_of_pen(state).text();
  out += "],\"styles\":[";
  for (size_t i = 0; i < styles.texts().size(); i++) out += (i ? "," : "") + json_string(styles.texts()[i]);
  VTermPos cursor;
  vterm_state_get_cursorpos(state, &cursor);
  out += "],\"cursor\":[" + std::to_string(cursor.col) + "," + std::to_string(cursor.row) +
         "],\"pen\":" + json_string(pen);

  screen.damaged = false;
  vterm_input_write(vt.get(), "0", 1);
  vterm_screen_flush_damage(vscreen);
  return out + ",\"inside_sequence\":" + (screen.damaged ? "false" : "true") + "}\n";
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  int columns = 0, rows = 0;
  size_t length = 0;
  while (std::cin >> columns >> rows >> length) {
    if (std::cin.get() != '\n' || columns < 1 || rows < 1) {
      std::cerr << "vterm_dump: a bad screen header\n";
      return 1;
    }
    std::string data(length, '\0');
    if (!std::cin.read(data.data(), static_cast<std::streamsize>(length))) {
      std::cerr << "vterm_dump: a screen shorter than its header says\n";
      return 1;
    }
    std::cout << dump(columns, rows, data);
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
