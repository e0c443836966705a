#!/usr/bin/env node
// Prints the screens that xterm.js (its headless build) shows for a batch of byte strings, one
// JSON object a line, in the order given. Standard input holds the screens one after another,
// each a header line "COLUMNS ROWS LENGTH" and LENGTH bytes of terminal output. All of them run
// in one process, since node takes a while to start.
//
//   node xterm_dump.js XTERM_HEADLESS_DIR < screens
//
// A screen is every row from the oldest one scrolled off the top to the bottom row, each as its
// cells (trailing erased cells in the default style left out) and whether it goes on from the
// row above by wrapping; a cell is [characters, width, style index], the styles listed once per
// screen in the form both dumpers share (see judges/emulators.py). The cursor is [column, row]
// of the screen (not counting the scrollback), the pen the style that the next character gets.

'use strict';

const moduleDir = process.argv[2];
if (!moduleDir) {
  process.stderr.write('usage: node xterm_dump.js XTERM_HEADLESS_DIR < screens\n');
  process.exit(2);
}
const { Terminal } = require(require('path').resolve(moduleDir));

const COLOUR_MODE = { 0: 'default', 0x1000000: 'palette', 0x2000000: '256', 0x3000000: 'rgb' };

function colour(mode, value) {
  const kind = COLOUR_MODE[mode];
  if (kind === 'default') return 'default';
  if (kind === 'rgb') return `rgb:${(value >> 16) & 255},${(value >> 8) & 255},${value & 255}`;
  return `${kind}:${value}`;
}

// isUnderline() and getUnderlineStyle() answer for a hyperlink as if it were underlined (dashed),
// which hides the text's own underline there: the flag and the style are read from where
// xterm.js keeps them (FgFlags.UNDERLINE, ExtFlags.UNDERLINE_STYLE), and the link is reported
// apart.
function underlineStyle(attrs) {
  if (!(attrs.fg & 0x10000000)) return 0;
  if (!attrs.hasExtendedAttrs()) return 1;
  return ((attrs.extended._ext >> 26) & 7) || 1;
}

// The style of a cell or of the pen (both hold xterm.js's attribute data).
function styleOf(attrs) {
  const parts = [
    'fg=' + colour(attrs.getFgColorMode(), attrs.getFgColor()),
    'bg=' + colour(attrs.getBgColorMode(), attrs.getBgColor()),
  ];
  if (attrs.isBold()) parts.push('bold');
  if (attrs.isDim()) parts.push('dim');
  if (attrs.isItalic()) parts.push('italic');
  if (underlineStyle(attrs) !== 0) {
    parts.push('underline=' + underlineStyle(attrs));
    if (attrs.getUnderlineColorMode() !== 0) {
      parts.push('ulcolour=' + colour(attrs.getUnderlineColorMode(), attrs.getUnderlineColor()));
    }
  }
  if (attrs.isBlink()) parts.push('blink');
  if (attrs.isInverse()) parts.push('inverse');
  if (attrs.isInvisible()) parts.push('invisible');
  if (attrs.isStrikethrough()) parts.push('strike');
  if (attrs.isOverline()) parts.push('overline');
  if (attrs.extended.urlId) parts.push('link');
  return parts.join(' ');
}

const DEFAULT_STYLE = 'fg=default bg=default';

function screenOf(terminal, columns) {
  const buffer = terminal.buffer.active;
  const styles = [DEFAULT_STYLE];
  const index = new Map([[DEFAULT_STYLE, 0]]);
  const rows = [];
  const cell = buffer.getNullCell();
  for (let y = 0; y < buffer.length; y++) {
    const line = buffer.getLine(y);
    const cells = [];
    for (let x = 0; x < columns; x++) {
      line.getCell(x, cell);
      const style = styleOf(cell);
      if (!index.has(style)) {
        index.set(style, styles.length);
        styles.push(style);
      }
      cells.push([cell.getChars(), cell.getWidth(), index.get(style)]);
    }
    while (cells.length && cells[cells.length - 1][0] === '' && cells[cells.length - 1][1] === 1 &&
           cells[cells.length - 1][2] === 0) {
      cells.pop();
    }
    rows.push({ wrapped: line.isWrapped, cells });
  }
  const handler = terminal._core._inputHandler;
  return {
    columns,
    scrollback: buffer.baseY,
    rows,
    styles,
    cursor: [buffer.cursorX, buffer.cursorY],
    pen: styleOf(handler._curAttrData),
    // The parser's state (0 is ground) and a UTF-8 character begun but not ended.
    inside_sequence: handler._parser.currentState !== 0 || handler._utf8Decoder.interim[0] !== 0,
  };
}

function* requests(input) {
  let at = 0;
  while (at < input.length) {
    const end = input.indexOf(10, at);
    if (end < 0) throw new Error('a screen header without its line end');
    const [columns, rows, length] = input.subarray(at, end).toString().split(' ').map(Number);
    const data = input.subarray(end + 1, end + 1 + length);
    if (data.length !== length) throw new Error('a screen shorter than its header says');
    at = end + 1 + length;
    yield { columns, rows, data };
  }
}

async function main() {
  const chunks = [];
  for await (const chunk of process.stdin) chunks.push(chunk);
  const out = [];
  for (const { columns, rows, data } of requests(Buffer.concat(chunks))) {
    const terminal = new Terminal({ cols: columns, rows, scrollback: 100000, allowProposedApi: true });
    await new Promise((resolve) => terminal.write(data, resolve));
    out.push(JSON.stringify(screenOf(terminal, columns)));
    terminal.dispose();
  }
  process.stdout.write(out.join('\n') + (out.length ? '\n' : ''));
}

main().catch((error) => {
  process.stderr.write(`xterm_dump: ${error.stack || error}\n`);
  process.exit(1);
});
