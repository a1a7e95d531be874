// Measures the application against a bare web view and prints one table of medians and ratios.
//
//   node bench/run.mjs            the full run (about ten minutes)
//   node bench/run.mjs --short    a few runs of everything, for CI: the figures are not judged
//   node bench/run.mjs --record   also keeps the table in bench/last-results.md
//
// The table also goes to build/bench/results.md, the samples to build/bench/results.json.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { cpus, totalmem } from 'node:os';
import path from 'node:path';
import { measureBridge } from './figures/bridge.mjs';
import { launchThroughApplication, spawnDirectly } from './figures/launch.mjs';
import { measureLargeProfile } from './figures/largeProfile.mjs';
import { measureResidency } from './figures/residency.mjs';
import { formatTable, summarise } from './lib/report.mjs';
import { percentile } from './lib/stats.mjs';
import { cleanupAll, startDisplay } from './lib/session.mjs';
import { application, bareWebView, repoRoot } from './lib/subjects.mjs';

const short = process.argv.includes('--short');
const record = process.argv.includes('--record');

const settings = short
  ? {
      stays: 1,
      sessions: 2,
      largeSessions: 1,
      settleMs: 3000,
      idleMs: 5000,
      launches: 5,
      keystrokes: 3,
    }
  : {
      stays: 3,
      sessions: 5,
      largeSessions: 3,
      settleMs: 10000,
      idleMs: 60000,
      launches: 20,
      keystrokes: 10,
    };
const roundTrips = {
  quietMs: short ? 1000 : 3000,
  warmUp: 100,
  sequential: 1000,
  burstSize: 100,
  bursts: short ? 2 : 5,
};
// The everyday large profile, and one far larger than anyone should need, which must stay fluid:
// its keystroke has a target, in ms.
const largeProfileSizes = [{ count: 200 }, { count: 5000, keystrokeLimitMs: 50 }];

const kib = (value) => value / 1024; // KiB to MiB
const percent = (share) => share * 100;

/** Samples by figure and subject, and what could not be measured. */
const samples = {};
const failures = [];
const add = (figure, subject, values) => {
  samples[figure] ??= { application: [], reference: [] };
  samples[figure][subject === application ? 'application' : 'reference'].push(...[values].flat());
};

function log(text) {
  process.stderr.write(`bench: ${text}\n`);
}

// Alternating which subject goes first spreads the machine's drift over both.
const inTurn = (run) => (run % 2 ? [application, bareWebView] : [bareWebView, application]);

/** Runs one kind of session; a subject that fails once is not tried again for that kind. */
async function sessions(kind, count, subjects, measure) {
  const failed = new Set();
  for (let run = 0; run < count; run++) {
    for (const subject of subjects(run)) {
      if (failed.has(subject)) continue;
      log(`${kind}, ${subject.name}, run ${run + 1} of ${count}`);
      try {
        await measure(subject);
      } catch (error) {
        failed.add(subject);
        failures.push(`${kind} (${subject.name}): ${error.message}`);
        log(`  failed: ${error.message}`);
      }
    }
  }
}

async function measureAll(display) {
  await sessions('stay', settings.stays, inTurn, async (subject) => {
    const stay = await measureResidency(subject, display, settings);
    add('start', subject, stay.startMs);
    add('shown', subject, kib(stay.shown.pssKib));
    add('hidden', subject, kib(stay.hidden.pssKib));
    add('shown private', subject, kib(stay.shown.privateKib));
    add('hidden private', subject, kib(stay.hidden.privateKib));
    add('idle', subject, percent(stay.idleCoreShare));
  });

  await sessions('bridge', settings.sessions, inTurn, async (subject) => {
    const launch =
      subject === application ? (page) => launchThroughApplication(page, settings.launches) : null;
    const result = await measureBridge(subject, display, roundTrips, { launch });
    add('start', subject, result.startMs);
    add('p50', subject, percentile(result.times, 50));
    add('p99', subject, percentile(result.times, 99));
    add('burst', subject, result.bursts);
    if (result.launches) {
      add('launch', application, result.launches);
      add('launch', bareWebView, spawnDirectly(settings.launches));
    }
  });

  for (const { count } of largeProfileSizes) {
    await sessions(
      `profile of ${count} programs`,
      settings.largeSessions,
      () => [application],
      async (subject) => {
        const result = await measureLargeProfile(subject, display, {
          count,
          keystrokes: settings.keystrokes,
          timeoutMs: 180000,
        });
        add(`rows ${count}`, subject, result.rowsMs);
        add(`icons ${count}`, subject, result.iconsMs);
        add(`keystroke ${count}`, subject, result.keys);
      },
    );
  }
}

function rows() {
  const of = (figure, subject) => samples[figure]?.[subject] ?? [];
  const row = (figure, unit, app, reference, extra = {}) => ({
    figure,
    unit,
    app,
    reference,
    compare: 'ratio',
    target: null,
    ...extra,
  });
  return [
    row('cold start to the full page', 'ms', of('start', 'application'), of('start', 'reference'), {
      target: { kind: 'ratio', limit: 1.2 },
    }),
    row(
      'footprint (PSS), window shown',
      'MiB',
      of('shown', 'application'),
      of('shown', 'reference'),
      {
        target: { kind: 'ratio', limit: 1.08 },
      },
    ),
    row(
      'footprint (PSS), hidden to the tray',
      'MiB',
      of('hidden', 'application'),
      of('hidden', 'reference'),
      {
        target: { kind: 'ratio', limit: 1.08 },
      },
    ),
    row(
      'private memory (USS), window shown',
      'MiB',
      of('shown private', 'application'),
      of('shown private', 'reference'),
    ),
    row(
      'private memory (USS), hidden',
      'MiB',
      of('hidden private', 'application'),
      of('hidden private', 'reference'),
    ),
    row(
      'bridge round trip p50 (path_exists / echo)',
      'ms',
      of('p50', 'application'),
      of('p50', 'reference'),
      {
        target: { kind: 'ratio', limit: 2 },
      },
    ),
    row('bridge round trip p99', 'ms', of('p99', 'application'), of('p99', 'reference')),
    row(
      `burst of ${roundTrips.burstSize} at once, wall time`,
      'ms',
      of('burst', 'application'),
      of('burst', 'reference'),
    ),
    row(
      'launch_program, call to answer',
      'ms',
      of('launch', 'application'),
      of('launch', 'reference'),
      {
        referenceName: 'direct spawn',
        compare: 'difference',
        target: { kind: 'difference', limit: 20 },
      },
    ),
    ...largeProfileSizes.flatMap(({ count, keystrokeLimitMs }) => [
      row(
        `${count.toLocaleString('en')} programs: start to all rows shown`,
        'ms',
        of(`rows ${count}`, 'application'),
        of('start', 'reference'),
      ),
      row(
        `${count.toLocaleString('en')} programs: start to all icons shown`,
        'ms',
        of(`icons ${count}`, 'application'),
        of('start', 'reference'),
      ),
      row(
        `${count.toLocaleString('en')} programs: keystroke in a label to the end of its work`,
        'ms',
        of(`keystroke ${count}`, 'application'),
        null,
        keystrokeLimitMs ? { target: { kind: 'at most', limit: keystrokeLimitMs } } : {},
      ),
    ]),
    row(
      'idle CPU, hidden, over ' + settings.idleMs / 1000 + ' s',
      '% of a core',
      of('idle', 'application'),
      of('idle', 'reference'),
      {
        target: { kind: 'at most', limit: 0.1 },
      },
    ),
  ].map(summarise);
}

function machine() {
  const release = readFileSync('/etc/os-release', 'utf8');
  const name = /^PRETTY_NAME="?([^"\n]*)"?$/m.exec(release)?.[1] ?? 'unknown system';
  const note = process.env.BENCH_MACHINE_NOTE ? `, ${process.env.BENCH_MACHINE_NOTE}` : '';
  return `${cpus().length} cores, ${Math.round(totalmem() / 2 ** 30)} GiB, ${name}${note}`;
}

function commit() {
  try {
    return execFileSync('git', ['rev-parse', '--short', 'HEAD'], {
      cwd: repoRoot,
      encoding: 'utf8',
    }).trim();
  } catch {
    return 'unknown';
  }
}

const explanation = `Medians of all samples; each ratio is the application's median over the reference's
median from the same run. Reference: the bare web view (bench/bare_webview), unless named.
- cold start: from the spawn to the first frame after the page is usable (the application: saved
  state loaded and the run control bar's "Run sequence" shown; the bare web view: page loaded and
  its channel up), timed through the DevTools port;
- footprint: summed PSS of the process and all its helpers, ${settings.settleMs / 1000} s after the start, and again
  ${settings.settleMs / 1000} s after the page closed its window (hidden to the tray);
  private memory (USS) is the unshared part, which other programs on the same libraries leave as is;
- round trips: from the page, ${roundTrips.sequential} calls one after another (p50 and p99 per session, median over
  sessions), and ${roundTrips.burstSize} at once;
- launch: launch_program of /bin/sleep through the powershell stand-in, from the page's call to
  its answer, against spawning /bin/sleep directly; the overhead is the difference;
- ${largeProfileSizes.map(({ count }) => count).join(' and ')} programs: a saved state of that many programs, one in four missing; the
  keystroke is typed into the first row's label once every icon is in, and ends a frame after
  the last answer to a host call it started (the save it starts, and any check of the files);
- idle: CPU time of the process tree while hidden, as a share of one core.`;

async function main() {
  const started = Date.now();
  const display = await startDisplay();
  try {
    await measureAll(display);
  } finally {
    cleanupAll();
  }
  const summaries = rows();
  const table = formatTable(summaries, {
    appName: application.name,
    referenceName: bareWebView.name,
  });
  const heading = [
    `# Benchmarks${short ? ' (short run: too few samples to judge)' : ''}`,
    '',
    `Measured ${new Date(started).toISOString().slice(0, 16).replace('T', ' ')} UTC on ${machine()}, commit ${commit()}, ` +
      `in ${Math.round((Date.now() - started) / 1000)} s.`,
    '',
  ].join('\n');
  const notes = failures.length
    ? `\n\nNot measured:\n${failures.map((text) => `- ${text}`).join('\n')}`
    : '';
  const text = `${heading}\n${table}\n\n${explanation}${notes}\n`;

  const outputDir = path.join(repoRoot, 'build/bench');
  mkdirSync(outputDir, { recursive: true });
  writeFileSync(path.join(outputDir, 'results.md'), text);
  writeFileSync(
    path.join(outputDir, 'results.json'),
    JSON.stringify({ settings, roundTrips, samples, failures }, null, 2),
  );
  if (record) writeFileSync(path.join(repoRoot, 'bench/last-results.md'), text);
  process.stdout.write(text);
  // Targets are reported, never enforced; only a figure that could not be taken fails the run.
  process.exitCode = failures.length ? 1 : 0;
}

await main();
