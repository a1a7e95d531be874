// The characters with the Unicode White_Space property. String.prototype.trim differs from it:
// it keeps U+0085 (next line) and drops U+FEFF (a byte-order mark, which is no blank).
const WHITE_SPACE =
  '\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000';
const AT_ENDS = new RegExp(`^[${WHITE_SPACE}]+|[${WHITE_SPACE}]+$`, 'gu');

/** The text without white space at either end. */
export function trimWhiteSpace(text: string): string {
  return text.replace(AT_ENDS, '');
}
