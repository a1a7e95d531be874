import type { Theme } from '../../store/records';

/** The names under which the two colour schemes are shown. */
export const THEME_LABELS: Record<Theme, string> = {
  rack: 'Rack',
  phoenix: 'Phoenix',
};

export function otherTheme(theme: Theme): Theme {
  return theme === 'rack' ? 'phoenix' : 'rack';
}
