import { Info, Zap } from 'lucide-react';
import { useState } from 'react';
import { APP_VERSION } from '../appVersion';
import { FooterButton } from './FooterButton';
import { ModalBox } from './ModalBox';

export const CREDIT_LINE = 'Made by Tovrin';

export function AboutDialog() {
  const [open, setOpen] = useState(false);

  return (
    <>
      <FooterButton
        icon={Info}
        label="About"
        title="About Corvel Dezuro"
        onClick={() => setOpen(true)}
      />
      {open && (
        <ModalBox title="About" onClose={() => setOpen(false)} className="max-w-sm">
          <div className="flex flex-col items-center gap-3 px-6 py-8 text-center">
            <div className="flex h-14 w-14 items-center justify-center rounded-xl border border-rack-700 bg-rack-800">
              <Zap size={26} aria-hidden className="text-amber-500" />
            </div>
            <div className="flex flex-col gap-1">
              <p className="font-display text-base font-bold uppercase tracking-widest text-rack-500">
                Corvel Dezuro
              </p>
              <p className="text-xs text-rack-600">Version {APP_VERSION}</p>
            </div>
            <p className="mt-2 font-display text-sm font-semibold tracking-wide text-amber-400">
              {CREDIT_LINE}
            </p>
            <p className="text-help leading-relaxed text-rack-600">
              A staged program launcher for Windows startup — bring up your shack, one program at a
              time, on your schedule.
            </p>
          </div>
        </ModalBox>
      )}
    </>
  );
}
