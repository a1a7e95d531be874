import { expect, it } from 'vitest';
import { trimWhiteSpace } from './trimWhiteSpace';

it.each([
  ['blank lines only', '\n\r\n  \t\n', ''],
  ['line breaks inside are kept', '\n[a] one\n\n[b] two\r\n', '[a] one\n\n[b] two'],
  ['next line, no-break and ideographic spaces', '\u0085\u00a0x\u3000\u2028', 'x'],
  ['a byte-order mark is not white space', '\ufeff x \ufeff', '\ufeff x \ufeff'],
  ['nothing to trim', 'x', 'x'],
])('%s', (_name, text, trimmed) => {
  expect(trimWhiteSpace(text)).toBe(trimmed);
});
