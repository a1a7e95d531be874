import { Hourglass, Layers, Timer } from 'lucide-react';
import { useLauncherStore } from '../../store/launcherStore';
import type { Profile } from '../../store/records';
import { DelaySlider } from './DelaySlider';
import { formatDuration } from './formatDuration';

const PROFILE_DELAY_LOOK = {
  iconClass: 'text-amber-500',
  valueClass: 'text-amber-400',
  accentClass: 'accent-amber-500',
};

export function DelaySettingsPanel({ profile }: { profile: Profile }) {
  const interProfileDelaySeconds = useLauncherStore((s) => s.interProfileDelaySeconds);
  const setInterProfileDelay = useLauncherStore((s) => s.setInterProfileDelay);
  const setInitialDelay = useLauncherStore((s) => s.setInitialDelay);
  const setInterDelay = useLauncherStore((s) => s.setInterDelay);

  return (
    <section className="panel grid grid-cols-1 gap-6 p-4 sm:grid-cols-3">
      <DelaySlider
        label="Delay between profiles"
        Icon={Layers}
        iconClass="text-phos-500"
        valueClass="text-phos-400"
        accentClass="accent-phos-500"
        seconds={interProfileDelaySeconds}
        valueText={`${interProfileDelaySeconds}s`}
        min={1}
        max={10}
        step={1}
        help="Applies across all profiles, not just this one — the gap after one profile finishes before the next auto-boots (and between profiles when closing all)."
        onChange={setInterProfileDelay}
      />
      <DelaySlider
        label="Boot settle delay"
        Icon={Hourglass}
        {...PROFILE_DELAY_LOOK}
        seconds={profile.initialDelaySeconds}
        valueText={formatDuration(profile.initialDelaySeconds)}
        min={5}
        max={300}
        step={5}
        help="Wait after Windows boots before the first program launches — gives your PC time to settle. 5s to 5min."
        onChange={(seconds) => setInitialDelay(profile.id, seconds)}
      />
      <DelaySlider
        label="Delay between programs"
        Icon={Timer}
        {...PROFILE_DELAY_LOOK}
        seconds={profile.interDelaySeconds}
        valueText={formatDuration(profile.interDelaySeconds)}
        min={1}
        max={300}
        step={1}
        help="Time to wait after each program opens before launching the next one in the sequence."
        onChange={(seconds) => setInterDelay(profile.id, seconds)}
      />
    </section>
  );
}
