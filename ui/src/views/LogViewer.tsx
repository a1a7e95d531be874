// Placeholder: replaced by the real view.
export function LogViewer() {
  return null;
}
