import { invoke } from '../host';
import { makeInstallId } from './records';
import type { BackgroundServices, GetStore, SetStore } from './storeTypes';

export const UPDATE_CHECK_PERIOD_MS = 21_600_000;
export const USAGE_PING_PERIOD_MS = 600_000;

type PingState = 'start' | 'alive';

interface AutostartStatus {
  enabled: boolean;
  method: string;
}

interface UpdateCheckResult {
  available: boolean;
  current: string;
  latest: string | null;
  url: string;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** The web view's user-interface language as a BCP 47 tag, or the empty text. */
export function uiLocale(): string {
  const language: unknown = globalThis.navigator?.language;
  return typeof language === 'string' ? language : '';
}

export function createBackgroundServices(set: SetStore, get: GetStore): BackgroundServices {
  const save = () => void get().persist();

  const applyAutostartState = async () => {
    const { profiles, autostartMethod } = get();
    const enabled = profiles.some((profile) => profile.autoBoot === true);
    try {
      await invoke('set_autostart', { enabled, method: autostartMethod });
    } catch (error) {
      console.error('Could not update autostart:', error);
      return;
    }
    set({ autostartEnabled: enabled });
    save();
  };

  const checkForUpdate = async () => {
    let result: UpdateCheckResult;
    try {
      result = await invoke<UpdateCheckResult>('check_update', {});
    } catch {
      return;
    }
    if (!isRecord(result)) return;
    set({ updateLatest: result.available === true ? result.latest : null });
  };

  const ping = async (state: PingState) => {
    const { usageStatsEnabled, installId } = get();
    // Only a clear yes sends anything: a damaged saved value must not opt the user in.
    if (usageStatsEnabled !== true) return;
    try {
      await invoke('send_ping', { installId, locale: uiLocale(), state });
    } catch {
      // Pings are best effort; the next tick tries again.
    }
  };

  return {
    applyAutostartState,

    setAutostartMethod: async (method) => {
      set({ autostartMethod: method });
      save();
      await applyAutostartState();
    },

    syncAutostartStatus: async () => {
      let status: AutostartStatus;
      try {
        status = await invoke<AutostartStatus>('get_autostart_status', {});
      } catch {
        return;
      }
      if (!isRecord(status)) return;
      set({
        autostartEnabled: status.enabled === true,
        autostartMethod: status.method === 'task' ? 'task' : 'registry',
      });
      save();
    },

    startUpdateChecks: () => {
      void checkForUpdate();
      setInterval(() => void checkForUpdate(), UPDATE_CHECK_PERIOD_MS);
    },

    startUsageStats: () => {
      if (get().installId === '') {
        set({ installId: makeInstallId() });
        save();
      }
      void ping('start');
      setInterval(() => void ping('alive'), USAGE_PING_PERIOD_MS);
    },

    setUsageStatsEnabled: (enabled) => {
      set({ usageStatsEnabled: enabled });
      save();
    },
  };
}
