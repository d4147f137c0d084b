// Runs first in every document: marks the page as hosted by the shell and creates the bridge
// object that the later scripts add their members to.
Object.defineProperty(window, 'isShell', { value: true });
if (!('__SHELL_INTERNALS__' in window)) {
  window.__SHELL_INTERNALS__ = { plugins: {} };
}
