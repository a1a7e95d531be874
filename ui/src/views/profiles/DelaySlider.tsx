import type { LucideIcon } from 'lucide-react';
import { useId } from 'react';

export interface DelaySliderProps {
  label: string;
  Icon: LucideIcon;
  /** Colour classes: the icon, the value text and the slider's accent. */
  iconClass: string;
  valueClass: string;
  accentClass: string;
  /** The stored seconds; shown as they are even outside the slider's range. */
  seconds: number;
  valueText: string;
  min: number;
  max: number;
  step: number;
  help: string;
  onChange: (seconds: number) => void;
}

export function DelaySlider({
  label,
  Icon,
  iconClass,
  valueClass,
  accentClass,
  seconds,
  valueText,
  min,
  max,
  step,
  help,
  onChange,
}: DelaySliderProps) {
  const id = useId();
  return (
    <div>
      <div className="mb-2 flex items-center justify-between gap-2">
        <label htmlFor={id} className="field-label flex min-w-0 items-center gap-1.5">
          <Icon size={13} className={`shrink-0 ${iconClass}`} aria-hidden />
          {label}
        </label>
        {/* A value loaded from a file may be any length: cut short, it never runs into the next
            column nor pushes the label out. */}
        <span
          title={valueText}
          className={`max-w-[50%] shrink-0 truncate text-sm font-semibold tabular-nums ${valueClass}`}
        >
          {valueText}
        </span>
      </div>
      <input
        id={id}
        type="range"
        min={min}
        max={max}
        step={step}
        value={seconds}
        // Every step of a drag is stored, not only where the handle is let go.
        onChange={(event) => onChange(Number(event.target.value))}
        className={`w-full ${accentClass}`}
      />
      <p className="help-text mt-1">{help}</p>
    </div>
  );
}
