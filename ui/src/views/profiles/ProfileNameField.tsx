import { useRef, type KeyboardEvent } from 'react';

interface ProfileNameFieldProps {
  value: string;
  onChange: (text: string) => void;
  /** The field lost the focus (Enter, Tab, a click elsewhere): the edit ends and may be kept. */
  onCommit: () => void;
  /** Escape: the edit ends and the typed text is dropped. */
  onCancel: () => void;
}

export function ProfileNameField({ value, onChange, onCommit, onCancel }: ProfileNameFieldProps) {
  // Escape removes the field; a blur that may follow from the removal must not keep the text.
  const cancelled = useRef(false);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.currentTarget.blur();
    } else if (event.key === 'Escape') {
      cancelled.current = true;
      onCancel();
    }
  };

  return (
    <input
      aria-label="Profile name"
      autoFocus
      value={value}
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={onKeyDown}
      onBlur={() => {
        if (!cancelled.current) onCommit();
      }}
      onClick={(event) => event.stopPropagation()}
      onDoubleClick={(event) => event.stopPropagation()}
      className="w-full rounded border border-rack-600 bg-rack-950 px-1.5 py-0.5 text-sm text-rack-500 outline-none focus:border-amber-500"
    />
  );
}
