import { Component, type ErrorInfo, type ReactNode } from 'react';
import { useLauncherStore } from '../store/launcherStore';
import { RenderFailureView } from './RenderFailureView';

interface FailureBoundaryProps {
  /** A new value (the profiles after an import) lets the page try drawing again. */
  resetKey: unknown;
  children: ReactNode;
}

interface FailureBoundaryState {
  failure: unknown;
  failed: boolean;
}

/**
 * The last line of defence: an error while drawing the page would otherwise leave an empty
 * window for good. React offers this only as a class.
 */
class FailureBoundary extends Component<FailureBoundaryProps, FailureBoundaryState> {
  override state: FailureBoundaryState = { failure: null, failed: false };

  static getDerivedStateFromError(failure: unknown): FailureBoundaryState {
    return { failure, failed: true };
  }

  override componentDidCatch(failure: unknown, info: ErrorInfo): void {
    console.error('The window could not be drawn:', failure, info.componentStack);
  }

  override componentDidUpdate(previous: FailureBoundaryProps): void {
    if (this.state.failed && previous.resetKey !== this.props.resetKey) {
      this.setState({ failure: null, failed: false });
    }
  }

  override render(): ReactNode {
    if (this.state.failed) return <RenderFailureView failure={this.state.failure} />;
    return this.props.children;
  }
}

/**
 * Draws the page, or the failure view when drawing it failed. An import replaces the profiles,
 * and with them whatever could not be drawn, so new profiles let the page try again. Only this
 * wrapper follows the profiles: the page it is given is not drawn again for it.
 */
export function RenderFailureBoundary({ children }: { children: ReactNode }) {
  const profiles = useLauncherStore((s) => s.profiles);
  return <FailureBoundary resetKey={profiles}>{children}</FailureBoundary>;
}
