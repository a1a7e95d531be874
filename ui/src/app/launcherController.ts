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
  IDLE_RUN_STATE,
  RESTING_STATUSES,
  SequenceRunner,
  sleepUnlessStopped,
  type RunnerProfile,
  type RunState,
  type RunStatus,
  type StateCallback,
  type StopFlag,
} from '../runner/sequenceRunner';
import { currentProfile } from '../store/currentProfile';
import { useLauncherStore } from '../store/launcherStore';
import type { Profile, Theme } from '../store/records';
import { showMessage } from '../store/showMessage';
import { endNotificationBody, NOTIFICATION_TITLE } from './endNotification';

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

type RunOne = (profile: RunnerProfile, onState: StateCallback) => Promise<void>;

const store = () => useLauncherStore.getState();

function applyTheme(theme: Theme): void {
  document.documentElement.setAttribute('data-theme', theme);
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
  private readonly chainStop: StopFlag = { value: false };
  private view: RunView = { run: IDLE_RUN_STATE, chainRunning: false };
  private readonly listeners = new Set<() => void>();
  private previousStatus: RunStatus = 'idle';
  /** Raised by every new run and by every stop, so a stopped run can no longer change the view. */
  private runGeneration = 0;
  private started = false;
  private hydratedHandled = false;
  private unreadableStateOffered = false;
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
    if (this.unreadableStateOffered) return;
    this.unreadableStateOffered = true;
    void store().offerUnreadableStateCopy();
  }

  readonly run = (): void => {
    const profile = currentProfile(store());
    if (!profile || this.isBusy()) return;
    void this.runner.run(profile, this.newRunCallback());
  };

  readonly stop = (): void => {
    this.chainStop.value = true;
    this.runner.cancel();
    this.runGeneration += 1;
    this.setRun(IDLE_RUN_STATE);
  };

  readonly pauseToggle = (): void => {
    this.runner.togglePause();
    this.update({ run: { ...this.view.run, paused: this.runner.isPaused } });
  };

  readonly skip = (): void => {
    this.runner.skip();
  };

  /** Closes every profile's launched programs, last profile first. */
  readonly closeAllProfiles = async (): Promise<void> => {
    const pids = this.runner.getLastPids();
    const profiles = [...store().profiles]
      .reverse()
      .filter((profile) => profile.programs.some((program) => pids.has(program.id)));
    if (profiles.length === 0) {
      showMessage(NOTHING_TO_CLOSE);
      return;
    }
    await this.runChain(profiles, (profile, onState) => this.runner.runClose(profile, onState));
  };

  /** Runs the profiles marked for auto-boot one after another, as at log-on. */
  readonly runAutoBootChain = async (): Promise<void> => {
    // Only a flag that is exactly true, as the start-up entry takes it: a damaged value in an
    // imported or hand-edited file must never start programs at log-on.
    const profiles = store().profiles.filter((profile) => profile.autoBoot === true);
    if (profiles.length === 0) return;
    await this.runChain(profiles, (profile, onState) => this.runner.run(profile, onState));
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
    invoke<unknown>('get_launch_args', {})
      .then((args) => {
        if (Array.isArray(args) && args.includes(AUTOSTART_FLAG)) void this.runAutoBootChain();
      })
      .catch(() => undefined);
  }

  private onTrayRunRequested(): void {
    const profile = currentProfile(store());
    if (!profile) return;
    if (this.isBusy()) {
      // A second run on the one runner would reset the first one's flags and launch beside it.
      console.info('Tray run request ignored: a sequence is already running.');
      return;
    }
    void this.runner.run(profile, this.newRunCallback());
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

  private async runChain(profiles: readonly Profile[], runOne: RunOne): Promise<void> {
    this.chainStop.value = false;
    this.update({ chainRunning: true });
    try {
      for (let i = 0; i < profiles.length; i++) {
        if (this.chainStop.value) return;
        store().setActiveProfile(profiles[i].id);
        await runOne(profiles[i], this.newRunCallback());
        if (this.chainStop.value) return;
        if (i < profiles.length - 1) {
          await sleepUnlessStopped(store().interProfileDelaySeconds * 1000, this.chainStop);
        }
      }
    } finally {
      this.update({ chainRunning: false });
    }
  }

  private newRunCallback(): StateCallback {
    const generation = ++this.runGeneration;
    return (state) => {
      if (generation === this.runGeneration) this.setRun(state);
    };
  }

  private setRun(run: RunState): void {
    const previous = this.previousStatus;
    this.previousStatus = run.status;
    this.update({ run });
    if (run.status !== previous) this.notifyEnd(run);
  }

  private notifyEnd(run: RunState): void {
    const profile = currentProfile(store());
    if (!profile) return;
    const body = endNotificationBody(run.status, profile.name, Object.keys(run.failed).length);
    if (body === null) return;
    sendNotification({ title: NOTIFICATION_TITLE, body }).catch(() => undefined);
  }

  private update(change: Partial<RunView>): void {
    this.view = { ...this.view, ...change };
    for (const listener of this.listeners) listener();
  }
}
