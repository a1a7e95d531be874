// A start that had to set aside or change the saved state, ended by SIGTERM at an early moment:
// the user has been told only once a box was closed, so until then the file stays for the next
// start to tell about again (naming the copy already kept, not a second one). A state that could
// not be read never leaves usage statistics switched on, however early the end.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { pressInNativeDialog, waitForNativeDialog } from '../desktop.mjs';
import { holdSavedState, keptCopies, readSavedState, statePath, theKeptCopy } from '../fixtures.mjs';
import {
  appsOfEachTest,
  endedCleanly,
  makeHome,
  messagesAsked,
  recordHostCalls,
  sleep,
  usageStatsSwitch,
  waitFor,
  waitForFullPage,
} from '../harness.mjs';

const apps = appsOfEachTest();
const BOX = '^Corvel Dezuro$';

const unreadable = {
  copy: 'unreadable',
  told: /^Your saved profiles could not be read and were replaced by a default profile\./,
  toldStateSaved: (state) => state.profiles[0].name === 'Shack Startup',
};
const kinds = [
  { ...unreadable, what: 'text that is no JSON', bytes: Buffer.from('profiles: Station (Rig, Logger)\n') },
  {
    ...unreadable,
    what: 'a Latin-1 letter',
    bytes: Buffer.from('{"profiles":[{"id":"p","name":"Caf\xe9"}],"usageStatsEnabled":true}', 'latin1'),
  },
  {
    what: 'programs in an object where their list belongs',
    bytes: Buffer.from(
      '{"profiles":[{"id":"p","name":"Station","programs":{"0":{"id":"g","label":"Rig","path":"/opt/rig.exe"}}}],' +
        '"activeProfileId":"p","installId":"e2e0000000000000e2e0000000000000","usageStatsEnabled":false}',
    ),
    copy: 'original',
    told: /^Some of your saved profiles could not be loaded exactly as they were stored: /,
    toldStateSaved: (state) => state.profiles[0].name === 'Station' && state.profiles[0].programs.length === 0,
  },
];

/** The one copy the host kept of the state as it was, checked byte for byte; its full path. */
const theCopy = (dirs, kind) => theKeptCopy(dirs, kind.copy, kind.bytes);

// Where the test ends the first start, counted from the moment its read of the saved state gets
// the bytes. A time is only where the test acts: the start may be anywhere in its work by then.
// The copy's arrival is the narrowest moment: the state kept, and the user not yet told.
const moments = [
  { what: 'at once after', reached: async () => {} },
  {
    what: 'as its copy appears after',
    reached: (dirs, kind) =>
      waitFor(() => keptCopies(dirs, kind.copy).length > 0, { intervalMs: 5, what: 'the copy of the state' }),
  },
  ...[100, 200, 500].map((ms) => ({ what: `${ms} ms after`, reached: () => sleep(ms) })),
];

for (const kind of kinds) {
  for (const moment of moments) {
    test(`SIGTERM ${moment.what} reading ${kind.what} loses no telling`, async () => {
      const dirs = makeHome();
      const held = await holdSavedState(dirs);
      const first = await apps.start({ dirs });
      await held.release(kind.bytes);
      await moment.reached(dirs, kind);
      apps.untrack(first);
      process.kill(first.child.pid, 'SIGTERM');
      await endedCleanly(first);
      first.browser.disconnect();
      // Nobody closed a box: whatever the first start had done by then, the file is as it was.
      assert.deepEqual(readFileSync(statePath(dirs)), kind.bytes, 'the saved state as it was');

      // The next start, watched from before it loads, so that no box of its own can pass unseen.
      const heldAgain = await holdSavedState(dirs);
      const app = await apps.start({ dirs });
      await recordHostCalls(app.page);
      await heldAgain.release(kind.bytes);
      await waitForNativeDialog(BOX);
      const told = await messagesAsked(app.page);
      assert.equal(told.length, 1, told.join('\n---\n'));
      assert.match(told[0], kind.told);
      assert.ok(told[0].endsWith(`\n${theCopy(dirs, kind)}`), told[0]);
      await pressInNativeDialog(BOX, 'Return');
      await waitForFullPage(app.page);
      theCopy(dirs, kind);
      assert.equal(await usageStatsSwitch(app.page), false);
      await waitFor(() => kind.toldStateSaved(readSavedState(dirs)), { what: 'the state as loaded saved' });
      assert.equal(readSavedState(dirs).usageStatsEnabled, false);
    });
  }
}
