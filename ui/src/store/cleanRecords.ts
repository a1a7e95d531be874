import {
  DEFAULT_INITIAL_DELAY_SECONDS,
  DEFAULT_INTER_DELAY_SECONDS,
  makeId,
  type Profile,
  type ProgramEntry,
} from './records';

// Saved states and import files may hold anything: an editor's slip, another version's fields, a
// hostile sender's objects. Every value is read as its type or replaced by its default, so the
// views, the runner and the host only ever meet the types the records declare; a list entry that
// is no record at all carries nothing and is dropped. Absent and null values simply take their
// defaults; everything else that had to be replaced is noted, for one line in the console.

/** One entry per replaced or dropped value: where it was and what became of it. */
export type CleaningNotes = string[];

/**
 * The largest delay the countdown can count down: above it, taking one second away no longer
 * changes the number, and a run would wait for ever.
 */
export const MAX_DELAY_SECONDS = Number.MAX_SAFE_INTEGER;

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A key of a record read from a file; inherited names (toString, __proto__) are never its own. */
export function ownField(record: Record<string, unknown>, key: string): unknown {
  return Object.prototype.hasOwnProperty.call(record, key) ? record[key] : undefined;
}

function kindOf(value: unknown): string {
  if (Array.isArray(value)) return 'a list';
  if (value === null) return 'null';
  switch (typeof value) {
    case 'string':
      return 'a text';
    case 'number':
      return Number.isFinite(value) ? `the number ${value}` : 'a number too large to hold';
    case 'boolean':
      return `the flag ${value}`;
    case 'object':
      return 'an object';
    default:
      return typeof value;
  }
}

function missing(value: unknown): boolean {
  return value === undefined || value === null;
}

/** A field read with its check; a value present but refused is noted with its replacement. */
function checked<T>(
  value: unknown,
  isValid: (value: unknown) => value is T,
  fallback: () => T,
  where: string,
  notes: CleaningNotes,
): T {
  if (isValid(value)) return value;
  const replacement = fallback();
  if (!missing(value)) {
    notes.push(`${where}: ${kindOf(value)} replaced by ${JSON.stringify(replacement)}`);
  }
  return replacement;
}

const isText = (value: unknown): value is string => typeof value === 'string';
const isFlag = (value: unknown): value is boolean => value === true || value === false;
/** Delays outside a slider's range are kept: only what no countdown can use is refused. */
const isDelay = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= MAX_DELAY_SECONDS;

/** One of a few values; any other is replaced by the fallback. */
export function choiceField<T>(
  value: unknown,
  isChoice: (value: unknown) => value is T,
  fallback: T,
  where: string,
  notes: CleaningNotes,
): T {
  return checked(value, isChoice, () => fallback, where, notes);
}

export function textField(value: unknown, fallback: string, where: string, notes: CleaningNotes) {
  return checked(value, isText, () => fallback, where, notes);
}

export function flagField(value: unknown, fallback: boolean, where: string, notes: CleaningNotes) {
  return checked(value, isFlag, () => fallback, where, notes);
}

export function delayField(value: unknown, fallback: number, where: string, notes: CleaningNotes) {
  return checked(value, isDelay, () => fallback, where, notes);
}

/**
 * Ids must name exactly one profile, and one program in the whole state (the runner keeps its
 * process ids by program id across profiles): an id seen before gets a fresh one, so the first
 * record keeps its own and the active profile's id keeps naming it.
 */
function uniqueId(value: unknown, seen: Set<string>, where: string, notes: CleaningNotes): string {
  const id = checked(value, isText, makeId, where, notes);
  if (!seen.has(id)) {
    seen.add(id);
    return id;
  }
  let fresh = makeId();
  while (seen.has(fresh)) fresh = makeId();
  seen.add(fresh);
  notes.push(`${where}: ${JSON.stringify(id)} repeats an earlier id, replaced by "${fresh}"`);
  return fresh;
}

interface Cleaning {
  notes: CleaningNotes;
  profileIds: Set<string>;
  programIds: Set<string>;
}

/** The records of a list that are records; the others are dropped and noted. */
function recordsOf(list: readonly unknown[], where: string, notes: CleaningNotes) {
  const records: Array<{ record: Record<string, unknown>; where: string }> = [];
  list.forEach((entry, index) => {
    const at = `${where}[${index}]`;
    if (isRecord(entry)) records.push({ record: entry, where: at });
    else notes.push(`${at}: ${kindOf(entry)} dropped`);
  });
  return records;
}

function cleanProgram(
  record: Record<string, unknown>,
  where: string,
  cleaning: Cleaning,
): ProgramEntry {
  const { notes } = cleaning;
  const field = (key: string) => ownField(record, key);
  return {
    id: uniqueId(field('id'), cleaning.programIds, `${where}.id`, notes),
    label: textField(field('label'), '', `${where}.label`, notes),
    path: textField(field('path'), '', `${where}.path`, notes),
    args: textField(field('args'), '', `${where}.args`, notes),
    cwd: textField(field('cwd'), '', `${where}.cwd`, notes),
    runAsAdmin: flagField(field('runAsAdmin'), false, `${where}.runAsAdmin`, notes),
  };
}

function cleanPrograms(value: unknown, where: string, cleaning: Cleaning): ProgramEntry[] {
  if (!Array.isArray(value)) {
    if (!missing(value)) cleaning.notes.push(`${where}: ${kindOf(value)} replaced by []`);
    return [];
  }
  return recordsOf(value, where, cleaning.notes).map(({ record, where: at }) =>
    cleanProgram(record, at, cleaning),
  );
}

function cleanProfile(record: Record<string, unknown>, where: string, cleaning: Cleaning): Profile {
  const { notes } = cleaning;
  const field = (key: string) => ownField(record, key);
  return {
    id: uniqueId(field('id'), cleaning.profileIds, `${where}.id`, notes),
    name: textField(field('name'), '', `${where}.name`, notes),
    initialDelaySeconds: delayField(
      field('initialDelaySeconds'),
      DEFAULT_INITIAL_DELAY_SECONDS,
      `${where}.initialDelaySeconds`,
      notes,
    ),
    interDelaySeconds: delayField(
      field('interDelaySeconds'),
      DEFAULT_INTER_DELAY_SECONDS,
      `${where}.interDelaySeconds`,
      notes,
    ),
    autoBoot: flagField(field('autoBoot'), false, `${where}.autoBoot`, notes),
    programs: cleanPrograms(field('programs'), `${where}.programs`, cleaning),
  };
}

/**
 * Turns the profile records of a file into profiles: each with exactly the profile's keys in
 * their order, every value of its type, every id unique. Notes what it replaced or dropped.
 */
export function normalizeProfiles(records: readonly unknown[], notes: CleaningNotes): Profile[] {
  const cleaning: Cleaning = { notes, profileIds: new Set(), programIds: new Set() };
  return recordsOf(records, 'profiles', notes).map(({ record, where }) =>
    cleanProfile(record, where, cleaning),
  );
}

const MAX_NOTES_SHOWN = 50;

/** Says once in the console what was cleaned from a file, if anything. */
export function reportCleaning(what: string, notes: CleaningNotes): void {
  if (notes.length === 0) return;
  const shown = notes.slice(0, MAX_NOTES_SHOWN);
  if (notes.length > shown.length) shown.push(`… and ${notes.length - shown.length} more`);
  console.warn(`${what} held values that could not be used:\n${shown.join('\n')}`);
}
