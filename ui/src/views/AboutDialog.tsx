// Placeholder: replaced by the real view.
export function AboutDialog() {
  return null;
}
