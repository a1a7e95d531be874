import { CircleAlert, CircleCheck, Pause, Play, PowerOff, SkipForward, Square } from 'lucide-react';
import { useLayoutEffect, useRef, type ReactNode } from 'react';
import type { RunState } from '../../runner/runState';
import type { Profile } from '../../store/records';
import { actsAt, firstShown, noteShown, type BarButtonSet } from './buttonSwap';
import { runBarState, type RunBarIndicator, type RunBarTone } from './runBarState';

export interface RunControlBarProps {
  profile: Profile;
  run: RunState;
  chainRunning: boolean;
  onRun: () => void;
  onStop: () => void;
  onPauseToggle: () => void;
  onSkip: () => void;
  onMasterClose: () => void;
}

const TONE_CLASS: Record<RunBarTone, string> = {
  success: 'text-phos-400',
  failure: 'text-red-400',
  plain: 'text-rack-500',
};

function Indicator({ kind }: { kind: RunBarIndicator }) {
  if (kind === 'success-icon') return <CircleCheck size={16} className="shrink-0 text-phos-400" />;
  if (kind === 'failure-icon') return <CircleAlert size={16} className="shrink-0 text-red-400" />;
  const light = kind === 'light-on' ? 'text-amber-400 led-on' : 'text-rack-600';
  return <span className={`led shrink-0 bg-current ${light}`} />;
}

function BarButton(props: {
  className: string;
  icon: ReactNode;
  label: string;
  title?: string;
  disabled?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      className={props.className}
      title={props.title}
      disabled={props.disabled}
      onClick={props.onClick}
    >
      {props.icon}
      {props.label}
    </button>
  );
}

/**
 * Wraps the bar's actions so that a button of a set that has just replaced the other does not act
 * on a click or key meant for the button that stood in its place.
 */
function useSwapGuard(set: BarButtonSet): (action: () => void) => () => void {
  const shown = useRef(firstShown(set));
  // Noted once the new buttons are on the page: from then on a click lands on them.
  useLayoutEffect(() => {
    shown.current = noteShown(shown.current, set, performance.now());
  }, [set]);
  return (action) => () => {
    if (actsAt(shown.current, performance.now())) action();
  };
}

/** One line that says what the run is doing, with the buttons that steer it. */
export function RunControlBar(props: RunControlBarProps) {
  const { profile, run, chainRunning } = props;
  const bar = runBarState(profile, run, chainRunning);
  const guarded = useSwapGuard(bar.showStartButtons ? 'start' : 'run');
  const toneClass = TONE_CLASS[bar.tone];
  const pauseLabel = run.paused ? 'Resume' : 'Pause';

  return (
    <section className="panel flex items-center gap-3 px-4 py-2.5">
      <div className="flex min-w-0 flex-1 items-center gap-2.5">
        <Indicator kind={bar.indicator} />
        <span role="status" className={`truncate text-sm tabular-nums ${toneClass}`}>
          {bar.text}
        </span>
      </div>
      <div className="flex shrink-0 items-center gap-2">
        {bar.showPauseAndSkip && (
          <>
            <BarButton
              className="btn-outline-amber"
              icon={run.paused ? <Play size={13} /> : <Pause size={13} />}
              label={pauseLabel}
              title={pauseLabel}
              onClick={guarded(props.onPauseToggle)}
            />
            <BarButton
              className="btn-outline-phos"
              icon={<SkipForward size={13} />}
              label="Skip"
              title="Skip to next program"
              onClick={guarded(props.onSkip)}
            />
          </>
        )}
        {bar.showStop && (
          <BarButton
            className="btn-red"
            icon={<Square size={13} />}
            label="Stop"
            onClick={guarded(props.onStop)}
          />
        )}
        {bar.showStartButtons && (
          <>
            <BarButton
              className="btn-amber disabled:opacity-30 disabled:hover:bg-amber-500/10"
              icon={<Play size={13} />}
              label="Run sequence"
              disabled={bar.runDisabled}
              onClick={guarded(props.onRun)}
            />
            <BarButton
              className="btn-dark"
              icon={<PowerOff size={13} />}
              label="Close all profiles"
              title="Closes every profile's launched programs, in reverse order"
              onClick={guarded(props.onMasterClose)}
            />
          </>
        )}
      </div>
    </section>
  );
}
