import { Power, ShieldCheck } from 'lucide-react';
import { useLauncherStore } from '../../store/launcherStore';
import type { AutostartMethod, Profile } from '../../store/records';
import { autoBootNumbers, isAutoBoot, needsTaskSchedulerHint, toggleAutoBoot } from './autoBoot';
import { ToggleSwitch } from './ToggleSwitch';

const METHODS: { method: AutostartMethod; name: string; text: string }[] = [
  { method: 'registry', name: 'Startup registry', text: ' — simplest, no admin rights needed.' },
  { method: 'task', name: 'Task Scheduler', text: ' — launches elevated with no UAC prompt.' },
];

/** Which profiles run at Windows start-up, in which order, and how the start-up entry is made. */
export function AutostartPanel() {
  const profiles = useLauncherStore((s) => s.profiles);
  const method = useLauncherStore((s) => s.autostartMethod);
  const setAutostartMethod = useLauncherStore((s) => s.setAutostartMethod);
  const numbers = autoBootNumbers(profiles);
  const anyAutoBoot = numbers.some((n) => n !== null);

  return (
    <section className="panel flex flex-col gap-3 px-4 py-3">
      <h2 className="flex items-center gap-2">
        <Power size={15} aria-hidden className={anyAutoBoot ? 'text-phos-400' : 'text-rack-600'} />
        <span className="panel-title text-sm">Autostart</span>
      </h2>
      <p className="-mt-1 text-help text-rack-600">
        Any profile below can launch automatically at Windows startup. If more than one is enabled,
        they run in the order shown, one after another.
      </p>

      <ul className="flex flex-col gap-1.5">
        {profiles.map((profile, index) => (
          <AutoBootLine
            // An imported file may repeat an id; the position keeps each line apart.
            key={`${index}:${profile.id}`}
            profile={profile}
            number={numbers[index] ?? null}
            method={method}
          />
        ))}
      </ul>

      <div className="flex flex-wrap gap-x-4 gap-y-1 border-t border-rack-700 pt-3">
        {METHODS.map((option) => (
          <label
            key={option.method}
            className="flex cursor-pointer items-center gap-1.5 text-help text-rack-500"
          >
            <input
              type="radio"
              name="autostart-method"
              value={option.method}
              checked={method === option.method}
              onChange={() => {
                if (method !== option.method) void setAutostartMethod(option.method);
              }}
              className="cursor-pointer accent-amber-500"
            />
            <span>
              {option.name}
              {option.text}
            </span>
          </label>
        ))}
      </div>
    </section>
  );
}

interface AutoBootLineProps {
  profile: Profile;
  number: number | null;
  method: AutostartMethod;
}

function AutoBootLine({ profile, number, method }: AutoBootLineProps) {
  return (
    <li className="flex items-center justify-between gap-3 py-1">
      <div className="min-w-0">
        <div className="truncate text-sm text-rack-500">
          {number !== null && (
            <span className="mr-1.5 text-xs tabular-nums text-amber-400">{number}.</span>
          )}
          {profile.name}
        </div>
        {needsTaskSchedulerHint(profile, method) && (
          <div className="mt-0.5 flex items-center gap-1 text-detail text-amber-500">
            <ShieldCheck size={10} aria-hidden />
            Has an admin program — Task Scheduler method recommended below
          </div>
        )}
      </div>
      <ToggleSwitch
        checked={isAutoBoot(profile)}
        label={`Auto-boot ${profile.name}`}
        onToggle={() => void toggleAutoBoot(profile.id)}
      />
    </li>
  );
}
