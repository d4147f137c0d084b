// The bridge pattern and the dispatcher every call passes through on its way to the transport.
(function () {
  function deepFreeze(object) {
    for (const value of Object.values(object)) {
      if (value !== null && typeof value === 'object') {
        deepFreeze(value);
      }
    }
    return Object.freeze(object);
  }

  const internals = window.__SHELL_INTERNALS__;
  const pattern = deepFreeze(__TEMPLATE_pattern__);
  Object.defineProperty(internals, '__SHELL_PATTERN__', { value: pattern });

  // Brownfield pages are ordinary web pages: their envelopes go to the shell unchanged.
  const dispatchers = {
    brownfield: (message) => internals.postMessage(message),
  };
  const dispatch = dispatchers[pattern.pattern];
  if (dispatch === undefined) {
    console.error(`The bridge pattern "${pattern.pattern}" is not supported; calls will not be sent.`);
    return;
  }
  Object.defineProperty(internals, 'ipc', { value: Object.freeze(dispatch) });
})();
