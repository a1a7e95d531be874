/** Work started for one version of the program list; stopped when a newer version or the view's end supersedes it. */
export interface BackgroundRun {
  stop(): void;
}
