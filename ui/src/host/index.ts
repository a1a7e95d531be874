export {
  invoke,
  errorText,
  takeEarlyCall,
  type EarlyOutcome,
  type HostEvent,
  type HostIpc,
  type StateAtQuit,
} from './ipc';
export { provideStateAtQuit } from './quit';
export { listen, type EventHandler, type UnlistenFn } from './event';
export {
  onCloseRequested,
  closeWindow,
  hideWindow,
  showWindow,
  focusWindow,
  type CloseRequestedEvent,
} from './window';
export {
  message,
  ask,
  open,
  save,
  type DialogFilter,
  type MessageKind,
  type MessageOptions,
  type OpenDialogOptions,
  type SaveDialogOptions,
} from './dialog';
export {
  isPermissionGranted,
  requestPermission,
  sendNotification,
  type NotificationOptions,
  type NotificationPermission,
} from './notification';
export { onDragDropEvent, type DragDropEvent, type DropPosition } from './dragDrop';
export { mockHost, emitHostEvent, mockListenerCount, clearMocks, type MockHandler } from './mock';
