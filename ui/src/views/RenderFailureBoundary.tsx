import { Component, type ErrorInfo, type ReactNode } from 'react';
import { RenderFailureView } from './RenderFailureView';

interface RenderFailureBoundaryProps {
  /** A new value (the profiles after an import) lets the page try drawing again. */
  resetKey: unknown;
  children: ReactNode;
}

interface RenderFailureBoundaryState {
  failure: unknown;
  failed: boolean;
}

/**
 * The last line of defence: an error while drawing the page would otherwise leave an empty
 * window for good. React offers this only as a class.
 */
export class RenderFailureBoundary extends Component<
  RenderFailureBoundaryProps,
  RenderFailureBoundaryState
> {
  override state: RenderFailureBoundaryState = { failure: null, failed: false };

  static getDerivedStateFromError(failure: unknown): RenderFailureBoundaryState {
    return { failure, failed: true };
  }

  override componentDidCatch(failure: unknown, info: ErrorInfo): void {
    console.error('The window could not be drawn:', failure, info.componentStack);
  }

  override componentDidUpdate(previous: RenderFailureBoundaryProps): void {
    if (this.state.failed && previous.resetKey !== this.props.resetKey) {
      this.setState({ failure: null, failed: false });
    }
  }

  override render(): ReactNode {
    if (this.state.failed) return <RenderFailureView failure={this.state.failure} />;
    return this.props.children;
  }
}
