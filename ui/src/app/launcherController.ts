import {
  ask,
  hideWindow,
  invoke,
  isPermissionGranted,
  listen,
  onCloseRequested,
  requestPermission,
  sendNotification,
  type CloseRequestedEvent,
  type UnlistenFn,
} from '../host';
import {
  hasLaunchesOf,
  IDLE_RUN_STATE,
  leftoverGroups,
  RESTING_STATUSES,
  SequenceRunner,
  sleepUnlessStopped,
  sleepUntil,
  type Launch,
  type RunState,
  type RunStatus,
  type StateCallback,
  type StopFlag,
} from '../runner/sequenceRunner';
import { currentProfile } from '../store/currentProfile';
import { useLauncherStore } from '../store/launcherStore';
import type { Profile, Theme } from '../store/records';
import type { LauncherFields } from '../store/storeTypes';
import { showMessage } from '../store/showMessage';
import { CloseAllEnds, type CloseEnd, type ProfileNamed } from './closeAllEnds';
import { closedNotificationBody, endNotificationBody, NOTIFICATION_TITLE } from './endNotification';

export const TRAY_RUN_EVENT = 'tray-run-requested';
const AUTOSTART_FLAG = '--autostart';
export const NOTHING_TO_CLOSE =
  'Nothing to close — no programs have been launched by Corvel Dezuro yet this session.';
export const CLOSE_WHILE_BUSY_QUESTION =
  'A launch or close sequence is still running. Stop it and close to the tray?';

/** What the page shows of runs: the one run state and whether a chain is going. */
export interface RunView {
  run: RunState;
  chainRunning: boolean;
}

/** The run whose states the page shows. */
interface ShownRun {
  /** The profile whose rows stand for it; null for a close of launches no profile holds. */
  readonly profileId: string | null;
  /** The profile it runs or closes, with the name the run started with; its end notice names it. */
  readonly endsAs: ProfileNamed;
}

/** One step of a chain: the run to start now, or null when there is nothing left for it to do. */
type ChainStep = () => (() => Promise<void>) | null;

const store = () => useLauncherStore.getState();

function applyTheme(theme: Theme): void {
  document.documentElement.setAttribute('data-theme', theme);
}

function notify(body: string): void {
  sendNotification({ title: NOTIFICATION_TITLE, body }).catch(() => undefined);
}

/**
 * The name to tell a run's end by: the profile's name as it is now, which the user may have
 * changed while the run went on; the name it had when the run started once it is gone.
 */
function nameNow(profile: ProfileNamed): string {
  return store().profiles.find((p) => p.id === profile.id)?.name ?? profile.name;
}

async function askNotificationPermission(): Promise<void> {
  try {
    if (!(await isPermissionGranted())) await requestPermission();
  } catch {
    // Without notifications the page works the same; the bar still shows every end.
  }
}

/**
 * Where the page's runs meet: the one runner, the auto-boot and close-all chains, the tray's run
 * request, the window's close request and the end-of-run notifications. The page's view only
 * subscribes to it and hands its actions to the buttons.
 */
export class LauncherController {
  private readonly runner = new SequenceRunner();
  /** The stop flag of the chain that is going; each chain has its own, so none clears another's. */
  private chainStop: StopFlag | null = null;
  private view: RunView = { run: IDLE_RUN_STATE, chainRunning: false };
  private readonly listeners = new Set<() => void>();
  private previousStatus: RunStatus = 'idle';
  /** Replaced by every new run and cleared by every stop, so a stopped run no longer shows. */
  private shownRun: ShownRun | null = null;
  private launchArgsPending = false;
  /** A run asked for before the launch arguments were read, when a log-on chain may come first. */
  private heldRunRequest: (() => void) | null = null;
  private started = false;
  private hydratedHandled = false;
  private changedStateTold = false;
  private readonly subscriptions: Array<() => void> = [];

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getView = (): RunView => this.view;

  /** Starts the page's services and listeners; later calls do nothing. */
  start(): void {
    if (this.started) return;
    this.started = true;
    this.subscriptions.push(
      useLauncherStore.subscribe((state, previous) => {
        if (state.theme !== previous.theme) applyTheme(state.theme);
        if (state.hydrated) this.onHydrated();
      }),
      useLauncherStore.subscribe((state, previous) => this.onProfilesChanged(state, previous)),
    );
    void store().hydrate();
    store().startUpdateChecks();
    applyTheme(store().theme);
    this.keep(
      listen(TRAY_RUN_EVENT, () => this.onTrayRunRequested()),
      'Could not listen for tray run requests:',
    );
    void askNotificationPermission();
    this.keep(
      onCloseRequested((event) => this.onCloseRequested(event)),
      'Could not handle the window close request:',
    );
    if (store().hydrated) this.onHydrated();
  }

  /** Ends what start() subscribed to. The page's own controller lives as long as the page. */
  dispose(): void {
    for (const unsubscribe of this.subscriptions.splice(0)) unsubscribe();
  }

  /** Called once the full page shows: only then can a question about the saved state be read. */
  pageShown(): void {
    if (this.changedStateTold) return;
    this.changedStateTold = true;
    void store().tellAboutChangedState();
  }

  readonly run = (): void => {
    const profile = currentProfile(store());
    if (!profile || this.isBusy()) return;
    if (this.holdUntilLaunchArgsRead(this.run)) return;
    void this.launchRun(profile);
  };

  /** Ends the chain and the run that are going; the bar is ready for the next at once. */
  readonly stop = (): void => {
    if (this.chainStop) {
      this.chainStop.value = true;
      this.chainStop = null;
      this.update({ chainRunning: false });
    }
    this.stopRun();
  };

  readonly pauseToggle = (): void => {
    this.runner.togglePause();
    this.update({ run: { ...this.view.run, paused: this.runner.isPaused } });
  };

  readonly skip = (): void => {
    this.runner.skip();
  };

  /**
   * Closes every program this session launched that still runs: each profile's, last profile
   * first, then those that no profile holds any more, the newest first.
   */
  readonly closeAllProfiles = async (): Promise<void> => {
    if (!this.runner.hasCommandsInFlight && this.runner.getLaunches().length === 0) {
      showMessage(NOTHING_TO_CLOSE);
      return;
    }
    await this.runChain(async (stop) => {
      // A stopped run may still wait for a launch's answer; that program is to be closed too.
      await sleepUntil(() => !this.runner.hasCommandsInFlight, stop);
      if (stop.value) return;
      if (this.runner.getLaunches().length === 0) {
        showMessage(NOTHING_TO_CLOSE);
        return;
      }
      const ends = new CloseAllEnds();
      await this.runSteps(this.closeAllSteps(ends), stop);
      if (!stop.value) for (const end of ends.remaining()) this.notifyClosed(end);
    });
  };

  /** Runs the profiles marked for auto-boot one after another, as at log-on. */
  readonly runAutoBootChain = async (): Promise<void> => {
    // Only a flag that is exactly true, as the start-up entry takes it: a damaged value in an
    // imported or hand-edited file must never start programs at log-on.
    const ids = store()
      .profiles.filter((profile) => profile.autoBoot === true)
      .map((profile) => profile.id);
    if (ids.length === 0) return;
    await this.runChain((stop) =>
      this.runSteps(
        ids.map((id) => this.profileStep(id, (profile) => this.launchRun(profile))),
        stop,
      ),
    );
  };

  private keep(registration: Promise<UnlistenFn>, failureText: string): void {
    registration.then(
      (unlisten) => this.subscriptions.push(() => void unlisten().catch(() => undefined)),
      (error: unknown) => console.error(failureText, error),
    );
  }

  private isBusy(): boolean {
    return !RESTING_STATUSES.includes(this.view.run.status) || this.view.chainRunning;
  }

  private onHydrated(): void {
    if (this.hydratedHandled) return;
    this.hydratedHandled = true;
    store().startUsageStats();
    void store().syncAutostartStatus();
    void this.readLaunchArgs();
  }

  private async readLaunchArgs(): Promise<void> {
    this.launchArgsPending = true;
    try {
      const args = await invoke<unknown>('get_launch_args', {});
      if (Array.isArray(args) && args.includes(AUTOSTART_FLAG)) void this.runAutoBootChain();
    } catch {
      // Without the arguments this is taken for a plain start.
    } finally {
      this.launchArgsPending = false;
    }
    // The log-on chain, when there is one, is already going: the held request yields to it.
    const held = this.heldRunRequest;
    this.heldRunRequest = null;
    held?.();
  }

  /**
   * Until the launch arguments are read, a log-on chain may still be due; a run asked for
   * meanwhile waits for them, so that it never launches the same programs beside the chain.
   */
  private holdUntilLaunchArgsRead(request: () => void): boolean {
    if (!this.launchArgsPending) return false;
    this.heldRunRequest = request;
    return true;
  }

  private onTrayRunRequested(): void {
    const profile = currentProfile(store());
    if (!profile) return;
    if (this.isBusy()) {
      console.info('Tray run request ignored: a sequence is already running.');
      return;
    }
    if (this.holdUntilLaunchArgsRead(() => this.onTrayRunRequested())) return;
    void this.launchRun(profile);
  }

  /** A run whose profile is deleted stops at once, before it launches or closes anything more. */
  private onProfilesChanged(
    state: Pick<LauncherFields, 'profiles'>,
    previous: Pick<LauncherFields, 'profiles'>,
  ): void {
    const shown = this.shownRun;
    if (state.profiles === previous.profiles || !shown || shown.profileId === null) return;
    if (!state.profiles.some((profile) => profile.id === shown.profileId)) this.stopRun();
  }

  private async onCloseRequested(event: CloseRequestedEvent): Promise<void> {
    // The window is never closed, only hidden: the application lives on in the tray.
    event.preventDefault();
    if (this.isBusy()) {
      let confirmed = false;
      try {
        confirmed = await ask(CLOSE_WHILE_BUSY_QUESTION);
      } catch {
        // A question that cannot be asked is not an answer: the run goes on and the window stays.
      }
      if (!confirmed) return;
      this.stop();
    }
    await hideWindow().catch(() => undefined);
  }

  private stopRun(): void {
    this.runner.cancel();
    this.shownRun = null;
    this.setRun(IDLE_RUN_STATE, null);
  }

  private async runChain(body: (stop: StopFlag) => Promise<void>): Promise<void> {
    const stop: StopFlag = { value: false };
    this.chainStop = stop;
    this.update({ chainRunning: true });
    try {
      await body(stop);
    } finally {
      // A chain that Stop ended was cleared then; another may be going by now.
      if (this.chainStop === stop) {
        this.chainStop = null;
        this.update({ chainRunning: false });
      }
    }
  }

  /**
   * Runs the steps in turn with the wait between profiles between two runs. A step with nothing
   * left to do (its profile deleted meanwhile, say) is passed over without a wait.
   */
  private async runSteps(steps: Iterable<ChainStep>, stop: StopFlag): Promise<void> {
    let waitOwed = false;
    for (const step of steps) {
      if (stop.value) return;
      if (!step()) continue;
      if (waitOwed) {
        await sleepUnlessStopped(store().interProfileDelaySeconds * 1000, stop);
        if (stop.value) return;
        waitOwed = false;
      }
      // Asked again: the profile may have been deleted, or its programs closed, during the wait.
      const run = step();
      if (!run) continue;
      await run();
      waitOwed = true;
    }
  }

  /** A chain step for the profile with this id as it is when its turn comes; made active first. */
  private profileStep(
    id: string,
    runOne: (profile: Profile) => Promise<void>,
    hasWork: (profile: Profile) => boolean = () => true,
  ): ChainStep {
    return () => {
      const profile = store().profiles.find((p) => p.id === id);
      if (!profile || !hasWork(profile)) return null;
      return () => {
        store().setActiveProfile(profile.id);
        return runOne(profile);
      };
    };
  }

  /** Each profile with kept launches, last first; then what no profile holds, found only then. */
  private *closeAllSteps(ends: CloseAllEnds): Generator<ChainStep> {
    const hasWork = (profile: Profile) => hasLaunchesOf(profile, this.runner.getLaunches());
    const ids = [...store().profiles]
      .reverse()
      .filter(hasWork)
      .map((profile) => profile.id);
    for (const id of ids) {
      yield this.profileStep(
        id,
        (profile) =>
          this.closeRun(profile.id, profile, ends, (onState) =>
            this.runner.runClose(profile, onState),
          ),
        hasWork,
      );
    }
    for (const group of leftoverGroups(this.runner.getLaunches(), store().profiles)) {
      yield () => {
        const kept = this.runner.getLaunches();
        if (!group.launches.some((launch) => kept.includes(launch))) return null;
        // No row stands for these launches, but they are still the closes of their profile.
        return () =>
          this.closeRun(null, group.profile, ends, (onState) =>
            this.runner.runCloseLeftovers(group, onState),
          );
      };
    }
  }

  private launchRun(profile: Profile): Promise<void> {
    return this.runner.run(profile, this.showRun(profile.id, profile));
  }

  /**
   * One close run of a Close all. Its end is told of only once the profile's last launch has
   * been tried, with the failures of all of its runs.
   */
  private async closeRun(
    shownProfileId: string | null,
    profile: ProfileNamed,
    ends: CloseAllEnds,
    start: (onState: StateCallback) => Promise<readonly Launch[]>,
  ): Promise<void> {
    const show = this.showRun(shownProfileId, profile, false);
    let last: RunState = IDLE_RUN_STATE;
    const tried = await start((state) => {
      last = state;
      show(state);
    });
    // A stopped run, or one that found nothing left to close, tells of nothing.
    if (last.status !== 'closed') return;
    const kept = this.runner.getLaunches();
    const end = ends.runClosed(profile, last.failed, tried, kept);
    if (end) this.notifyClosed(end);
  }

  /**
   * Makes the run about to start the one the page shows; gives it its state callback. A run that
   * is not to tell of its own end leaves that to its caller.
   */
  private showRun(profileId: string | null, endsAs: ProfileNamed, toldOfEnd = true): StateCallback {
    const shown: ShownRun = { profileId, endsAs };
    this.shownRun = shown;
    return (state) => {
      if (this.shownRun !== shown) return;
      if (RESTING_STATUSES.includes(state.status)) this.shownRun = null;
      this.setRun(state, toldOfEnd ? shown.endsAs : null);
    };
  }

  private setRun(run: RunState, endsAs: ProfileNamed | null): void {
    const previous = this.previousStatus;
    this.previousStatus = run.status;
    this.update({ run });
    if (run.status !== previous && endsAs !== null) this.notifyEnd(run, endsAs);
  }

  private notifyEnd(run: RunState, profile: ProfileNamed): void {
    const failures = Object.keys(run.failed).length;
    const body = endNotificationBody(run.status, nameNow(profile), failures);
    if (body !== null) notify(body);
  }

  private notifyClosed(end: CloseEnd): void {
    notify(closedNotificationBody(nameNow(end.profile), end.failures));
  }

  private update(change: Partial<RunView>): void {
    this.view = { ...this.view, ...change };
    for (const listener of this.listeners) listener();
  }
}
