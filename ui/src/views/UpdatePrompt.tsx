// Placeholder: replaced by the real view.
export function UpdatePrompt() {
  return null;
}
