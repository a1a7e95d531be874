import { ScrollText, Trash2 } from 'lucide-react';
import { useRef, useState } from 'react';
import { clearLaunchLog, LOG_CLEARED_TEXT, readLaunchLogText } from './launchLog';
import { FooterButton } from './FooterButton';
import { ModalBox } from './ModalBox';

/** "View log" and the box that shows the launch log, read afresh at every opening. */
export function LogViewer() {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const [loading, setLoading] = useState(false);
  // Only the latest reading may fill the box: one from an earlier opening arrives too late.
  const reading = useRef(0);

  const show = async () => {
    const ticket = ++reading.current;
    setOpen(true);
    setLoading(true);
    const log = await readLaunchLogText();
    if (ticket !== reading.current) return;
    setText(log);
    setLoading(false);
  };

  const clear = async () => {
    if (!(await clearLaunchLog())) return;
    // A reading still under way would show the log as it was before.
    reading.current += 1;
    setText(LOG_CLEARED_TEXT);
    setLoading(false);
  };

  return (
    <>
      <FooterButton icon={ScrollText} label="View log" onClick={() => void show()} />
      {open && (
        <ModalBox
          title="Launch log"
          onClose={() => setOpen(false)}
          className="flex max-h-[70vh] max-w-2xl flex-col"
          actions={
            <button
              type="button"
              title="Clear log"
              onClick={() => void clear()}
              className="text-rack-600 transition-colors hover:text-red-400"
            >
              <Trash2 size={14} aria-hidden />
            </button>
          }
        >
          {/* Lines wrap, so the box scrolls only up and down: a sideways bar would only ever
              show the rounding of a line's width. */}
          <pre className="scrollbar-thin flex-1 overflow-y-auto overflow-x-hidden whitespace-pre-wrap break-words p-4 text-help leading-relaxed text-rack-500">
            {loading ? 'Loading…' : text}
          </pre>
        </ModalBox>
      )}
    </>
  );
}
