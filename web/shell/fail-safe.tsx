// A piece of the screen that fails to draw shows its fallback instead, and the rest goes on.
import { Component, type ReactNode } from 'react';

/** Shows its fallback instead of children that failed to draw. */
export class FailSafe extends Component<
  { fallback: ReactNode; children: ReactNode },
  { failed: boolean }
> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}
