import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { LauncherController } from './app/launcherController';
import './styles/index.css';
import { LauncherApp } from './views/LauncherApp';

const container = document.getElementById('root');
if (container) {
  // Started before the first render: when the saved state is already in, the first screen is the
  // full page rather than the loading view.
  const controller = new LauncherController();
  controller.start();
  createRoot(container).render(
    <StrictMode>
      <LauncherApp controller={controller} />
    </StrictMode>,
  );
}
