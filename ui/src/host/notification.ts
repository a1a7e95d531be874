import { invoke } from './ipc';

export type NotificationPermission = 'granted' | 'denied' | 'default';

export interface NotificationOptions {
  title: string;
  body?: string;
}

export function isPermissionGranted(): Promise<boolean> {
  return invoke<boolean>('plugin:notification|is_permission_granted', {});
}

export function requestPermission(): Promise<NotificationPermission> {
  return invoke<NotificationPermission>('plugin:notification|request_permission', {});
}

export async function sendNotification(options: NotificationOptions): Promise<void> {
  await invoke<null>('plugin:notification|notify', { options });
}
