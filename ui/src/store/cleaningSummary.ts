import type { CleaningKind, CleaningNotes } from './cleanRecords';

/** A state that was loaded speaks of what happened; an import still to confirm, of what will. */
export type Tense = 'past' | 'future';

export type CleaningCounts = Record<CleaningKind, number>;

export function cleaningCounts(notes: CleaningNotes): CleaningCounts {
  const counts: CleaningCounts = {
    'profile-left-out': 0,
    'program-left-out': 0,
    'default-taken': 0,
    'brought-within-limits': 0,
    'id-renewed': 0,
    'unknown-field-left-out': 0,
    'repeated-field-read-once': 0,
  };
  for (const note of notes) counts[note.kind] += note.count ?? 1;
  return counts;
}

const counted = (count: number, one: string, many: string) =>
  `${count} ${count === 1 ? one : many}`;

/** "was left out", "were left out" or "will be left out". */
function passive(count: number, participle: string, tense: Tense): string {
  if (tense === 'future') return `will be ${participle}`;
  return `${count === 1 ? 'was' : 'were'} ${participle}`;
}

/**
 * What cleaning a file changed, in plain words for the user, such as "1 profile and 2 programs
 * were left out; 3 values took their defaults." The empty text when nothing changed.
 */
export function cleaningSummary(notes: CleaningNotes, tense: Tense): string {
  const counts = cleaningCounts(notes);
  const parts: string[] = [];

  const profiles = counts['profile-left-out'];
  const programs = counts['program-left-out'];
  const leftOut = [
    profiles > 0 ? counted(profiles, 'profile', 'profiles') : '',
    programs > 0 ? counted(programs, 'program', 'programs') : '',
  ].filter(Boolean);
  if (leftOut.length > 0) {
    parts.push(`${leftOut.join(' and ')} ${passive(profiles + programs, 'left out', tense)}`);
  }

  const defaults = counts['default-taken'];
  if (defaults > 0) {
    const their = defaults === 1 ? 'its default' : 'their defaults';
    const verb = tense === 'future' ? `will take ${their}` : `took ${their}`;
    parts.push(`${counted(defaults, 'value', 'values')} ${verb}`);
  }

  const limited = counts['brought-within-limits'];
  if (limited > 0) {
    const delays = counted(limited, 'delay', 'delays');
    parts.push(`${delays} ${passive(limited, 'brought within limits', tense)}`);
  }

  const renewed = counts['id-renewed'];
  if (renewed > 0) {
    const ids = counted(renewed, 'repeated id', 'repeated ids');
    parts.push(`${ids} ${passive(renewed, 'renewed', tense)}`);
  }

  const unknown = counts['unknown-field-left-out'];
  if (unknown > 0) {
    const fields = counted(unknown, 'unknown field', 'unknown fields');
    parts.push(`${fields} ${passive(unknown, 'left out', tense)}`);
  }

  const repeated = counts['repeated-field-read-once'];
  if (repeated > 0) {
    const fields = counted(repeated, 'repeated field', 'repeated fields');
    const its = repeated === 1 ? 'its' : 'their';
    parts.push(`${fields} ${passive(repeated, `read from ${its} last entry only`, tense)}`);
  }

  return parts.length > 0 ? `${parts.join('; ')}.` : '';
}
