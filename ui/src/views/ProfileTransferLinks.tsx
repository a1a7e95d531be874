// Placeholder: replaced by the real view.
export function ProfileTransferLinks() {
  return null;
}
