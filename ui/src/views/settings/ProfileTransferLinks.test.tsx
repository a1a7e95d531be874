import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it } from 'vitest';
import { profileExportText } from '../../store/records';
import { commandsOf, recordHost, settle } from '../../store/storeTestHost';
import { ProfileTransferLinks } from './ProfileTransferLinks';
import { profile, program, patchStore, store, resetBetweenTests } from '../testKit/viewTestKit';

resetBetweenTests({ hydrated: true });

const shack = profile('Shack', { autoBoot: true, programs: [program('Logger')] });

it('"Export profiles" writes the profiles to the file chosen in the save dialog', async () => {
  const calls = recordHost({ 'plugin:dialog|save': () => '/home/op/profiles.json' });
  patchStore({ profiles: [shack] });
  render(<ProfileTransferLinks />);

  await userEvent.setup().click(screen.getByRole('button', { name: 'Export profiles' }));
  await settle();

  expect(calls.map((c) => [c.cmd, c.args])).toEqual([
    [
      'plugin:dialog|save',
      {
        options: {
          defaultPath: 'corvel-loader-profiles.json',
          filters: [{ name: 'JSON', extensions: ['json'] }],
        },
      },
    ],
    ['export_profiles', { path: '/home/op/profiles.json', json: profileExportText([shack]) }],
  ]);
});

it('"Import profiles" replaces the profiles after the OK of the confirmation', async () => {
  const imported = profile('Contest', { autoBoot: false, programs: [program('Rig')] });
  const calls = recordHost({
    'plugin:dialog|open': () => '/home/op/in.json',
    import_profiles: () => JSON.stringify([imported]),
    'plugin:dialog|message': () => 'Ok',
  });
  patchStore({ profiles: [shack], activeProfileId: shack.id });
  render(<ProfileTransferLinks />);

  await userEvent.setup().click(screen.getByRole('button', { name: 'Import profiles' }));
  await settle();

  expect(commandsOf(calls).slice(0, 3)).toEqual([
    'plugin:dialog|open',
    'import_profiles',
    'plugin:dialog|message',
  ]);
  expect(store().profiles).toEqual([imported]);
  expect(store().activeProfileId).toBe(imported.id);
});
