import { isSameProgram, type RunnerProfile, type RunnerProgram } from './runState';

/** One process this session launched and has not yet closed, in the runner's launch list. */
export interface Launch {
  readonly pid: number;
  /** The program as it was launched. */
  readonly program: RunnerProgram;
  /** The profile as it was when the run that launched it started. */
  readonly profile: RunnerProfile;
}

/** A kept launch to close, with the label to close it by and its place in the close run's list. */
export interface CloseTarget {
  readonly launch: Launch;
  readonly label: string;
  readonly index: number;
}

/** Launches closed together in one close run, under the profile they were launched from. */
export interface LeftoverGroup {
  readonly profile: RunnerProfile;
  /** In the order to close them: the newest launch first. */
  readonly launches: readonly Launch[];
}

/** Whether the launch still stands for this program of this profile. */
function isLaunchOf(launch: Launch, profile: RunnerProfile, program: RunnerProgram): boolean {
  return launch.profile.id === profile.id && isSameProgram(launch.program, program);
}

/**
 * What a close run of the profile closes: its programs in reverse list order and, for a program
 * launched more than once, each of its kept launches, the newest first.
 */
export function closeTargetsOf(profile: RunnerProfile, launches: readonly Launch[]): CloseTarget[] {
  const targets: CloseTarget[] = [];
  for (let index = profile.programs.length - 1; index >= 0; index--) {
    const program = profile.programs[index];
    for (let k = launches.length - 1; k >= 0; k--) {
      if (isLaunchOf(launches[k], profile, program)) {
        targets.push({ launch: launches[k], label: program.label, index });
      }
    }
  }
  return targets;
}

function isHeldBy(launch: Launch, profile: RunnerProfile): boolean {
  return profile.programs.some((program) => isLaunchOf(launch, profile, program));
}

/** Whether any kept launch belongs to one of the profile's programs. */
export function hasLaunchesOf(profile: RunnerProfile, launches: readonly Launch[]): boolean {
  return launches.some((launch) => isHeldBy(launch, profile));
}

/**
 * The kept launches that no profile holds any more (their profile was deleted, or their program
 * removed or replaced since), newest first, in runs of consecutive launches from one profile.
 */
export function leftoverGroups(
  launches: readonly Launch[],
  profiles: readonly RunnerProfile[],
): LeftoverGroup[] {
  const groups: { profile: RunnerProfile; launches: Launch[] }[] = [];
  for (let k = launches.length - 1; k >= 0; k--) {
    const launch = launches[k];
    if (profiles.some((profile) => isHeldBy(launch, profile))) continue;
    const last = groups.at(-1);
    if (last && last.profile.id === launch.profile.id) last.launches.push(launch);
    else groups.push({ profile: launch.profile, launches: [launch] });
  }
  return groups;
}
