import { Download, Upload } from 'lucide-react';
import { exportProfiles, importProfiles } from '../../store/profileTransfer';
import { FooterButton } from './FooterButton';

/** "Export profiles" and "Import profiles", at the left of the footer row. */
export function ProfileTransferLinks() {
  return (
    <div className="flex items-center gap-2">
      <FooterButton icon={Download} label="Export profiles" onClick={() => void exportProfiles()} />
      <span aria-hidden className="text-help text-rack-700">
        ·
      </span>
      <FooterButton icon={Upload} label="Import profiles" onClick={() => void importProfiles()} />
    </div>
  );
}
