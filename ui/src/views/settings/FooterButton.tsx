import type { LucideIcon } from 'lucide-react';

interface FooterButtonProps {
  icon: LucideIcon;
  label: string;
  title?: string;
  onClick: () => void;
}

/** The small text buttons of the footer row. */
export function FooterButton({ icon: Icon, label, title, onClick }: FooterButtonProps) {
  return (
    <button
      type="button"
      title={title}
      onClick={onClick}
      className="inline-flex items-center gap-1.5 text-help text-rack-600 transition-colors hover:text-amber-400"
    >
      <Icon size={12} aria-hidden />
      {label}
    </button>
  );
}
