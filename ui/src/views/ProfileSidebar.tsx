// Placeholder: replaced by the real view.
export function ProfileSidebar() {
  return null;
}
