import { describe, expect, it } from 'vitest';
import { countRepeatedKeys } from './repeatedKeys';

describe('countRepeatedKeys', () => {
  it.each([
    { text: '{"profiles":[{"id":"a"}],"theme":"rack"}', repeated: 0 },
    { text: '{"profiles":[{"id":"a"}],"theme":"rack","profiles":[]}', repeated: 1 },
    { text: '{"programs":[{"label":"Rig","label":""}]}', repeated: 1 },
    // The same key in two objects, or in an object and the one inside it, is no repeat.
    { text: '[{"id":"a"},{"id":"a"}]', repeated: 0 },
    { text: '{"id":"a","inner":{"id":"b"}}', repeated: 0 },
    { text: '{"inner":{"id":"b"},"id":"a","id":"c"}', repeated: 1 },
    { text: '{"a":1,"a":2,"a":3}', repeated: 2 },
    // Texts that look like keys are values, and escapes are read as the reader reads them.
    { text: '{"a":"b","c":"a","d":["a","a"]}', repeated: 0 },
    { text: '{"id":1,"\\u0069d":2}', repeated: 1 },
    { text: '{"say \\"hi\\"":1,"say \\"hi\\"":2}', repeated: 1 },
    { text: '{"path\\\\":1,"x":"\\\\","path\\\\":2}', repeated: 1 },
    { text: ' { "a" : 1 , "a" : { } } ', repeated: 1 },
    { text: '{}', repeated: 0 },
    { text: '"text"', repeated: 0 },
  ])('$text: $repeated', ({ text, repeated }) => {
    expect(() => JSON.parse(text) as unknown).not.toThrow();
    expect(countRepeatedKeys(text)).toBe(repeated);
  });
});
