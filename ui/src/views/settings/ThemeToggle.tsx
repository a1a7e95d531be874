import { Palette } from 'lucide-react';
import { useLauncherStore } from '../../store/launcherStore';
import { FooterButton } from './FooterButton';
import { otherTheme, THEME_LABELS } from './themeLabels';

export function ThemeToggle() {
  const theme = useLauncherStore((s) => s.theme);
  const setTheme = useLauncherStore((s) => s.setTheme);
  const next = otherTheme(theme);

  return (
    <FooterButton
      icon={Palette}
      label={`Theme: ${THEME_LABELS[theme]}`}
      title={`Switch to the ${THEME_LABELS[next]} colour scheme`}
      onClick={() => setTheme(next)}
    />
  );
}
