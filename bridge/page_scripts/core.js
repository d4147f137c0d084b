// The page-side API: callbacks, invoke, and the URLs of the shell's own schemes.
(function () {
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;
  const internals = window.__SHELL_INTERNALS__;

  function define(name, value) {
    Object.defineProperty(internals, name, { value });
  }

  // The Windows view reaches custom schemes through http(s)://<scheme>.localhost; WebKit
  // serves them under their own scheme name.
  define('convertFileSrc', function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath);
    return osName === 'windows'
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`;
  });

  const callbacks = new Map();

  // Every call takes two ids: drawing them a batch at a time spares a typed array and a trip to
  // the random source for each.
  const idBatch = new Uint32Array(64);
  let idsLeft = 0;

  function newCallbackId() {
    if (idsLeft === 0) {
      window.crypto.getRandomValues(idBatch);
      idsLeft = idBatch.length;
    }
    idsLeft -= 1;
    return idBatch[idsLeft];
  }

  define('transformCallback', function transformCallback(callback, once = false) {
    const id = newCallbackId();
    callbacks.set(id, (data) => {
      if (once) {
        callbacks.delete(id);
      }
      return callback && callback(data);
    });
    return id;
  });

  define('unregisterCallback', function unregisterCallback(id) {
    callbacks.delete(id);
  });

  define('runCallback', function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback === undefined) {
      console.warn(
        `Callback id ${id} is not registered; the page may have been reloaded while the shell was still working on the call.`,
      );
      return;
    }
    callback(data);
  });

  define('callbacks', callbacks);

  // Calls made before the dispatcher exists wait for it; the poll stops once it has run them.
  const pending = [];
  let poll = null;

  function whenDispatcherReady(action) {
    if (internals.ipc) {
      action();
      return;
    }
    pending.push(action);
    if (poll === null) {
      poll = setInterval(() => {
        if (!internals.ipc) {
          return;
        }
        clearInterval(poll);
        poll = null;
        for (const queued of pending.splice(0)) {
          queued();
        }
      }, 50);
    }
  }

  define('invoke', function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = internals.transformCallback((result) => {
        resolve(result);
        internals.unregisterCallback(error);
      }, true);
      const error = internals.transformCallback((failure) => {
        reject(failure);
        internals.unregisterCallback(callback);
      }, true);
      whenDispatcherReady(() => internals.ipc({ cmd, callback, error, payload, options }));
    });
  });
})();
