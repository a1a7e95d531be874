import { invoke } from './ipc';

export type MessageKind = 'info' | 'warning' | 'error';

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** Shows a message box; resolves when the user has closed it. */
export async function message(text: string, options: MessageOptions = {}): Promise<void> {
  await invoke<string>('plugin:dialog|message', { message: text, ...options, buttons: 'Ok' });
}

/** Asks an OK/Cancel question; true means OK. */
export async function ask(text: string, options: MessageOptions = {}): Promise<boolean> {
  const answer = await invoke<string>('plugin:dialog|message', {
    message: text,
    ...options,
    buttons: 'OkCancel',
  });
  return answer === 'Ok';
}

/** The file-open dialog: null when cancelled, a list of paths when `multiple` is set. */
export function open(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function open(options?: OpenDialogOptions): Promise<string | null>;
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>('plugin:dialog|open', { options });
}

/** The file-save dialog: null when cancelled, else the chosen path. */
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|save', { options });
}
