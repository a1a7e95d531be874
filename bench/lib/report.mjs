// Turns the samples of a run into the table: each figure beside its reference from the same run,
// the ratio (or the difference, where the target is one) and whether the target is met.
import { median, ratio } from './stats.mjs';

/**
 * row: { figure, unit, app: number[], reference: number[] | null, referenceName?: string
 *        (when the reference is not the bare web view), compare: 'ratio' | 'difference',
 *        target: { kind: 'ratio' | 'difference' | 'at most', limit } | null, missing?: string }
 */
export function summarise(row) {
  if (!row.app?.length) return { ...row, missing: row.missing ?? 'no samples' };
  const app = median(row.app);
  const reference = row.reference?.length ? median(row.reference) : null;
  let comparison = null;
  if (reference !== null)
    comparison = row.compare === 'difference' ? app - reference : ratio(app, reference);
  let met = null;
  if (row.target) {
    const measured = row.target.kind === 'at most' ? app : comparison;
    if (measured !== null) met = measured <= row.target.limit;
  }
  return {
    ...row,
    appMedian: app,
    referenceMedian: reference,
    comparison,
    met,
    runs: row.app.length,
  };
}

function number(value, unit) {
  if (value === null || value === undefined) return '—';
  if (unit === '% of a core') return `${value.toFixed(3)} %`;
  const digits = Math.abs(value) < 10 ? 2 : Math.abs(value) < 100 ? 1 : 0;
  return `${value.toFixed(digits)} ${unit}`;
}

function comparisonText(row) {
  if (row.comparison === null || row.comparison === undefined) return '—';
  return row.compare === 'difference'
    ? `+${number(row.comparison, row.unit)}`
    : `${row.comparison.toFixed(2)}×`;
}

function targetText(target, unit) {
  if (!target) return '—';
  if (target.kind === 'ratio') return `≤ ${target.limit}×`;
  if (target.kind === 'difference') return `≤ +${target.limit} ${unit}`;
  return `≤ ${number(target.limit, unit)}`;
}

const verdict = (met) => (met === null || met === undefined ? '' : met ? ' met' : ' MISSED');

/** The table as Markdown, columns padded so it also reads well in a terminal. */
export function formatTable(summaries, { appName, referenceName }) {
  const header = ['figure', appName, referenceName, 'ratio / overhead', 'target', 'samples'];
  const lines = summaries.map((row) =>
    row.missing
      ? [row.figure, `not measured: ${row.missing}`, '', '', targetText(row.target, row.unit), '0']
      : [
          row.figure,
          number(row.appMedian, row.unit),
          number(row.referenceMedian, row.unit) +
            (row.referenceName && row.referenceMedian !== null ? ` (${row.referenceName})` : ''),
          comparisonText(row),
          targetText(row.target, row.unit) + verdict(row.met),
          String(row.runs),
        ],
  );
  const widths = header.map((_, column) =>
    Math.max(...[header, ...lines].map((line) => line[column].length)),
  );
  const render = (cells) =>
    `| ${cells.map((cell, column) => cell.padEnd(widths[column])).join(' | ')} |`;
  return [
    render(header),
    render(widths.map((width) => '-'.repeat(width))),
    ...lines.map(render),
  ].join('\n');
}
