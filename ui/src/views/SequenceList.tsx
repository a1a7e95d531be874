import type { RunState } from '../runner/runState';
import type { Profile } from '../store/records';

// Placeholder: replaced by the real view.
export function SequenceList(_props: { profile: Profile; run: RunState }) {
  return null;
}
