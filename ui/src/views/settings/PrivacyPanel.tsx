import { ShieldCheck } from 'lucide-react';
import { useLauncherStore } from '../../store/launcherStore';
import { VENDOR_SITE_HOST } from './vendorSite';

/** The usage-statistics switch and what it sends. */
export function PrivacyPanel() {
  const enabled = useLauncherStore((s) => s.usageStatsEnabled);
  const setUsageStatsEnabled = useLauncherStore((s) => s.setUsageStatsEnabled);

  return (
    <section className="panel p-4">
      <h2 className="mb-2 flex items-center gap-2 text-xs uppercase tracking-wide text-rack-500/80">
        <ShieldCheck size={13} aria-hidden className="text-phos-500" />
        Privacy
      </h2>
      <label className="flex cursor-pointer items-center gap-2 text-sm text-rack-500">
        <input
          type="checkbox"
          checked={enabled === true}
          onChange={(event) => setUsageStatsEnabled(event.target.checked)}
          className="cursor-pointer accent-phos-500"
        />
        Send anonymous usage statistics
      </label>
      <p className="mt-1.5 text-help leading-relaxed text-rack-600">
        Corvel Dezuro can tell {VENDOR_SITE_HOST} that it is running, so the number of users,
        versions in use and countries can be counted. It sends only a random installation ID, the
        program version, the operating system and your language. No callsign, name, location, log or
        audio is ever sent.
      </p>
    </section>
  );
}
