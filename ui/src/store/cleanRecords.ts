import {
  DEFAULT_INITIAL_DELAY_SECONDS,
  DEFAULT_INTER_DELAY_SECONDS,
  makeId,
  PROFILE_KEYS,
  PROGRAM_KEYS,
  type Profile,
  type ProgramEntry,
} from './records';
import { countRepeatedKeys } from './repeatedKeys';

// Saved states and import files may hold anything: an editor's slip, another version's fields, a
// hostile sender's objects. Every value is read as its type or replaced by its default, so the
// views, the runner and the host only ever meet the types the records declare; a list entry that
// is no record at all carries nothing and is dropped. Absent and null values simply take their
// defaults; everything else that had to be changed or dropped is noted: the notes decide whether
// the file as it was must be kept, and say what the user is told.

/** What became of a stored value. */
export type CleaningKind =
  | 'profile-left-out'
  | 'program-left-out'
  | 'default-taken'
  | 'brought-within-limits'
  | 'id-renewed'
  | 'unknown-field-left-out'
  | 'repeated-field-read-once';

/** One replaced or dropped value: what became of it, and where it was, for the console. */
export interface CleaningNote {
  kind: CleaningKind;
  text: string;
  /** How many records or values the note stands for; one when absent. */
  count?: number;
}

export type CleaningNotes = CleaningNote[];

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
    notes.push({
      kind: 'default-taken',
      text: `${where}: ${kindOf(value)} replaced by ${JSON.stringify(replacement)}`,
    });
  }
  return replacement;
}

const isText = (value: unknown): value is string => typeof value === 'string';
const isFlag = (value: unknown): value is boolean => value === true || value === false;
const isFiniteNumber = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value);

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

/**
 * A delay in seconds. Values outside a slider's range are kept; one below zero meant no wait, as
 * the countdown reads it, and one beyond what the countdown can count down is held at that limit.
 * Only what is no number at all takes the default.
 */
export function delayField(value: unknown, fallback: number, where: string, notes: CleaningNotes) {
  const delay = checked(value, isFiniteNumber, () => fallback, where, notes);
  // Math.max also turns -0 into 0.
  const limited = Math.min(Math.max(delay, 0), MAX_DELAY_SECONDS);
  if (limited !== delay) {
    notes.push({
      kind: 'brought-within-limits',
      text: `${where}: ${delay} replaced by ${limited}`,
    });
  }
  return limited;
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
  notes.push({
    kind: 'id-renewed',
    text: `${where}: ${JSON.stringify(id)} repeats an earlier id, replaced by "${fresh}"`,
  });
  return fresh;
}

interface Cleaning {
  notes: CleaningNotes;
  profileIds: Set<string>;
  programIds: Set<string>;
}

/** The records of a list that are records; the others are dropped and noted. */
function recordsOf(
  list: readonly unknown[],
  where: string,
  kind: CleaningKind,
  notes: CleaningNotes,
) {
  const records: Array<{ record: Record<string, unknown>; where: string }> = [];
  list.forEach((entry, index) => {
    const at = `${where}[${index}]`;
    if (isRecord(entry)) records.push({ record: entry, where: at });
    else notes.push({ kind, text: `${at}: ${kindOf(entry)} dropped` });
  });
  return records;
}

/** Notes each key of a record that the record does not have, since the next save drops it. */
export function noteUnknownFields(
  record: Record<string, unknown>,
  known: readonly string[],
  where: string,
  notes: CleaningNotes,
): void {
  for (const key of Object.keys(record)) {
    if (!known.includes(key)) {
      notes.push({
        kind: 'unknown-field-left-out',
        text: `${where}.${key}: an unknown field dropped`,
      });
    }
  }
}

function cleanProgram(
  record: Record<string, unknown>,
  where: string,
  cleaning: Cleaning,
): ProgramEntry {
  const { notes } = cleaning;
  const field = (key: string) => ownField(record, key);
  noteUnknownFields(record, PROGRAM_KEYS, where, notes);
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
    if (missing(value)) return [];
    // An object where the list belongs may well hold the programs themselves: they are lost.
    const programs = isRecord(value) ? Object.values(value).filter(isRecord).length : 0;
    cleaning.notes.push(
      programs > 0
        ? {
            kind: 'program-left-out',
            count: programs,
            text: `${where}: ${kindOf(value)} replaced by [] (${programs} program(s) in it left out)`,
          }
        : { kind: 'default-taken', text: `${where}: ${kindOf(value)} replaced by []` },
    );
    return [];
  }
  return recordsOf(value, where, 'program-left-out', cleaning.notes).map(({ record, where: at }) =>
    cleanProgram(record, at, cleaning),
  );
}

function cleanProfile(record: Record<string, unknown>, where: string, cleaning: Cleaning): Profile {
  const { notes } = cleaning;
  const field = (key: string) => ownField(record, key);
  noteUnknownFields(record, PROFILE_KEYS, where, notes);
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
  return recordsOf(records, 'profiles', 'profile-left-out', notes).map(({ record, where }) =>
    cleanProfile(record, where, cleaning),
  );
}

const MAX_NOTES_SHOWN = 50;

/** Says once in the console what was cleaned from a file, if anything. */
/** Keys written twice in one object: the reader keeps the last of them and drops the others. */
export function noteRepeatedFields(text: string, where: string, notes: CleaningNotes): void {
  const repeated = countRepeatedKeys(text);
  if (repeated > 0) {
    notes.push({
      kind: 'repeated-field-read-once',
      text: `${where}: ${repeated} repeated field(s), only the last of each read`,
      count: repeated,
    });
  }
}

export function reportCleaning(what: string, notes: CleaningNotes): void {
  if (notes.length === 0) return;
  const shown = notes.slice(0, MAX_NOTES_SHOWN).map((note) => note.text);
  if (notes.length > shown.length) shown.push(`… and ${notes.length - shown.length} more`);
  console.warn(`${what} held values that could not be used:\n${shown.join('\n')}`);
}
