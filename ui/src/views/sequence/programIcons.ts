import { invoke } from '../../host';
import type { BackgroundRun } from './backgroundRun';

/** A program's icon as a PNG data URL, or null when the path has none. */
export type ProgramIcon = string | null;

/**
 * Every icon the page has asked for, by path exactly as stored (letter case matters). Each request
 * starts a child process on the host, so a path with an entry, icon or not, is never asked for
 * again while the page lives.
 */
export const programIconCache = new Map<string, ProgramIcon>();

async function fetchIcon(path: string): Promise<ProgramIcon> {
  try {
    const answer = await invoke<unknown>('get_program_icon', { path });
    return typeof answer === 'string' ? answer : null;
  } catch {
    return null;
  }
}

/**
 * Asks the host, one path at a time in list order, for the icons the cache lacks, and hands each
 * to `show` as it arrives; at the end `show` gets every cached icon of the list. Once stopped,
 * nothing more reaches `show`, though an icon still arriving is kept in the cache.
 */
export function loadProgramIcons(
  paths: readonly string[],
  show: (icons: ReadonlyMap<string, ProgramIcon>) => void,
): BackgroundRun {
  let stopped = false;
  const wanted = [...new Set(paths)].filter((path) => !programIconCache.has(path));

  const run = async () => {
    for (const path of wanted) {
      // Another run may have fetched it meanwhile.
      if (programIconCache.has(path)) continue;
      const icon = await fetchIcon(path);
      programIconCache.set(path, icon);
      if (stopped) return;
      show(new Map([[path, icon]]));
    }
    if (stopped) return;
    const cached = paths.filter((path) => programIconCache.has(path));
    show(new Map(cached.map((path) => [path, programIconCache.get(path) ?? null])));
  };
  void run();

  return {
    stop: () => {
      stopped = true;
    },
  };
}
