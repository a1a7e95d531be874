// Placeholder: replaced by the real view.
export function AutostartPanel() {
  return null;
}
