import { useEffect, useState, useSyncExternalStore } from 'react';
import { LauncherController } from '../app/launcherController';
import { currentProfile } from '../store/currentProfile';
import { useLauncherStore } from '../store/launcherStore';
import { AboutDialog } from './settings/AboutDialog';
import { AppHeader } from './AppHeader';
import { AutostartPanel } from './settings/AutostartPanel';
import { DelaySettingsPanel } from './profiles/DelaySettingsPanel';
import { LoadingView } from './LoadingView';
import { LogViewer } from './settings/LogViewer';
import { PrivacyPanel } from './settings/PrivacyPanel';
import { ProfileSidebar } from './profiles/ProfileSidebar';
import { ProfileTransferLinks } from './settings/ProfileTransferLinks';
import { RenderFailureBoundary } from './RenderFailureBoundary';
import { RunControlBar } from './run/RunControlBar';
import { SaveFailureNotice } from './SaveFailureNotice';
import { SequenceList } from './sequence/SequenceList';
import { ThemeToggle } from './settings/ThemeToggle';
import { UpdatePrompt } from './settings/UpdatePrompt';

/**
 * The page's root: the loading view until the saved state is in, then every view in its place.
 * The page hands it a controller it has already started, so the saved state can be in before the
 * first render.
 */
export function LauncherApp({ controller: started }: { controller?: LauncherController }) {
  const [controller] = useState(() => started ?? new LauncherController());
  const { run, chainRunning } = useSyncExternalStore(controller.subscribe, controller.getView);
  const hydrated = useLauncherStore((s) => s.hydrated);
  const profile = useLauncherStore(currentProfile);

  useEffect(() => controller.start(), [controller]);
  useEffect(() => {
    if (hydrated) controller.pageShown();
  }, [hydrated, controller]);

  if (!hydrated) return <LoadingView />;

  const page = (
    <div className="flex h-full flex-col bg-rack-950">
      <AppHeader />
      <UpdatePrompt />
      <SaveFailureNotice />
      <div className="flex min-h-0 flex-1 gap-3 overflow-hidden p-3">
        <ProfileSidebar />
        {profile ? (
          <main className="scrollbar-thin flex min-w-0 flex-1 flex-col gap-3 overflow-y-auto">
            <DelaySettingsPanel profile={profile} />
            <RunControlBar
              profile={profile}
              run={run}
              chainRunning={chainRunning}
              onRun={controller.run}
              onStop={controller.stop}
              onPauseToggle={controller.pauseToggle}
              onSkip={controller.skip}
              onMasterClose={() => void controller.closeAllProfiles()}
            />
            <SequenceList profile={profile} run={run} />
            <AutostartPanel />
            <PrivacyPanel />
            <footer className="flex items-center justify-between gap-3 px-1">
              <ProfileTransferLinks />
              <div className="flex items-center gap-3">
                <LogViewer />
                <ThemeToggle />
                <AboutDialog />
              </div>
            </footer>
          </main>
        ) : (
          <div className="flex flex-1 items-center justify-center text-sm text-rack-600">
            Create a profile to get started.
          </div>
        )}
      </div>
    </div>
  );
  return <RenderFailureBoundary>{page}</RenderFailureBoundary>;
}
