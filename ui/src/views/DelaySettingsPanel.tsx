import type { Profile } from '../store/records';

// Placeholder: replaced by the real view.
export function DelaySettingsPanel(_props: { profile: Profile }) {
  return null;
}
