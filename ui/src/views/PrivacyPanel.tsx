// Placeholder: replaced by the real view.
export function PrivacyPanel() {
  return null;
}
