import type { KeyboardEvent } from 'react';
import { useLauncherStore } from '../../store/launcherStore';
import type { ProgramEntry } from '../../store/records';

const FIELD = 'w-full rounded border border-rack-600 bg-rack-950 px-2 py-1 text-help outline-none';

const blurOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
  if (event.key === 'Enter') event.currentTarget.blur();
};

/** Arguments, working folder and elevation of one program, stored as typed at every change. */
export function LaunchOptionsEditor({
  profileId,
  program,
  onDone,
}: {
  profileId: string;
  program: ProgramEntry;
  onDone: () => void;
}) {
  const updateProgramArgs = useLauncherStore((s) => s.updateProgramArgs);
  const updateProgramCwd = useLauncherStore((s) => s.updateProgramCwd);
  const setProgramAdmin = useLauncherStore((s) => s.setProgramAdmin);

  return (
    <div className="mt-1 flex flex-col gap-1">
      <input
        aria-label="Launch arguments"
        autoFocus
        placeholder="launch arguments (optional)"
        value={program.args}
        onChange={(event) => updateProgramArgs(profileId, program.id, event.target.value)}
        onKeyDown={blurOnEnter}
        className={`${FIELD} text-phos-400 focus:border-phos-500`}
      />
      <input
        aria-label="Working directory"
        placeholder="working directory (optional — defaults to the program's own folder)"
        value={program.cwd}
        onChange={(event) => updateProgramCwd(profileId, program.id, event.target.value)}
        onKeyDown={blurOnEnter}
        className={`${FIELD} text-rack-500 focus:border-rack-500`}
      />
      <div className="flex items-center justify-between gap-2">
        <label className="flex items-center gap-1.5 text-help text-rack-500">
          <input
            type="checkbox"
            checked={program.runAsAdmin}
            onChange={(event) => setProgramAdmin(profileId, program.id, event.target.checked)}
            className="accent-amber-500"
          />
          Run as administrator (triggers a UAC prompt)
        </label>
        <button
          type="button"
          onClick={onDone}
          className="text-help text-rack-600 transition-colors hover:text-amber-400"
        >
          Done
        </button>
      </div>
    </div>
  );
}
