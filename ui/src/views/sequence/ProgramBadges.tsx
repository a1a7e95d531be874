import { CircleX, Copy, ShieldAlert, TriangleAlert, type LucideIcon } from 'lucide-react';

export interface BadgeConditions {
  runAsAdmin: boolean;
  duplicated: boolean;
  missing: boolean;
  /** The failure text of the latest run, or null when the program did not fail. */
  failure: string | null;
}

function Badge({ Icon, tip, colour }: { Icon: LucideIcon; tip: string; colour: string }) {
  return (
    <span role="img" aria-label={tip} title={tip} className={`shrink-0 ${colour}`}>
      <Icon size={13} aria-hidden />
    </span>
  );
}

export function ProgramBadges({ runAsAdmin, duplicated, missing, failure }: BadgeConditions) {
  return (
    <>
      {runAsAdmin && (
        <Badge Icon={ShieldAlert} colour="text-amber-500" tip="Runs elevated (UAC prompt)" />
      )}
      {duplicated && (
        <Badge
          Icon={Copy}
          colour="text-amber-500"
          tip="This program is queued more than once in this profile"
        />
      )}
      {missing && (
        <Badge Icon={TriangleAlert} colour="text-red-400" tip="File not found at this path" />
      )}
      {failure !== null && (
        <Badge Icon={CircleX} colour="text-red-400" tip={`Failed to launch: ${failure}`} />
      )}
    </>
  );
}
