// Placeholder: replaced by the real view.
export function ThemeToggle() {
  return null;
}
