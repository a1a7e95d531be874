import { invoke } from '../../host';
import { useLauncherStore } from '../../store/launcherStore';

/** Closes the update prompt; the version found stays, so the header keeps offering it. */
export function closeUpdatePrompt(): void {
  useLauncherStore.setState({ updateAsk: false });
}

/** "Yes": opens the download page in the web browser without waiting for it, and closes. */
export function acceptUpdate(): void {
  invoke('open_download_page').catch(() => undefined);
  closeUpdatePrompt();
}
