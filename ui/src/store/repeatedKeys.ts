const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;
const OPEN_LIST = 0x5b;
const CLOSE_LIST = 0x5d;
const COMMA = 0x2c;

/** Where the text's string that opens at `start` closes: the quotation mark no backslash escapes. */
function stringEnd(text: string, start: number): number {
  let from = start + 1;
  for (;;) {
    const quote = text.indexOf('"', from);
    if (quote < 0) return text.length;
    let backslashes = 0;
    while (text.charCodeAt(quote - 1 - backslashes) === BACKSLASH) backslashes += 1;
    if (backslashes % 2 === 0) return quote;
    from = quote + 1;
  }
}

/**
 * How many keys stand again in an object that already has them, in a JSON text that parses. The
 * reader keeps only the last of them without a word, so a key written twice by an editor or a
 * merge can hide a whole list of profiles behind an empty one.
 */
export function countRepeatedKeys(text: string): number {
  // The keys of each object open around the current place; null for a list.
  const open: Array<Set<string> | null> = [];
  let keyNext = false;
  let repeated = 0;
  for (let at = 0; at < text.length; at += 1) {
    const code = text.charCodeAt(at);
    if (code === QUOTE) {
      const end = stringEnd(text, at);
      if (keyNext) {
        const raw = text.slice(at, end + 1);
        // Escapes are read, so "id" and "\u0069d" are one key, as the reader takes them.
        const key = raw.includes('\\') ? (JSON.parse(raw) as string) : raw.slice(1, -1);
        const keys = open[open.length - 1];
        if (keys?.has(key)) repeated += 1;
        else keys?.add(key);
        keyNext = false;
      }
      at = end;
    } else if (code === OPEN_OBJECT) {
      open.push(new Set());
      keyNext = true;
    } else if (code === OPEN_LIST) {
      open.push(null);
    } else if (code === CLOSE_OBJECT || code === CLOSE_LIST) {
      open.pop();
      keyNext = false;
    } else if (code === COMMA) {
      keyNext = open[open.length - 1] != null;
    }
  }
  return repeated;
}
