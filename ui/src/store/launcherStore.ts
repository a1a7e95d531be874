import { create } from 'zustand';
import { createBackgroundServices } from './backgroundServices';
import { createProfileActions } from './profileActions';
import { createProgramActions } from './programActions';
import { createSavedStateActions } from './savedStateActions';
import type { LauncherFields, LauncherStore } from './storeTypes';

export type { LauncherStore } from './storeTypes';

export const initialLauncherFields: LauncherFields = {
  profiles: [],
  activeProfileId: null,
  autostartEnabled: false,
  autostartMethod: 'registry',
  interProfileDelaySeconds: 3,
  theme: 'phoenix',
  installId: '',
  usageStatsEnabled: true,
  hydrated: false,
  updateLatest: null,
  updateAsk: false,
  changedState: null,
  saveFailure: null,
  profileNameDraft: null,
};

export const useLauncherStore = create<LauncherStore>()((set, get) => ({
  ...initialLauncherFields,
  ...createSavedStateActions(set, get),
  ...createProfileActions(set, get),
  ...createProgramActions(set, get),
  ...createBackgroundServices(set, get),
}));
