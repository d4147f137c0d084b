// Sends call envelopes to the shell. The invoke key lives only in this closure: it is never
// put on an object the page can reach. The browser functions the transport relies on are
// captured now, before any page script runs, so a page that replaces them later cannot read
// the key from the arguments.
(function () {
  const invokeKey = __TEMPLATE_invoke_key__;
  const osName = __TEMPLATE_os_name__;
  const channelFetchCommand = __TEMPLATE_channel_fetch_command__;

  const nativeFetch = window.fetch.bind(window);
  const NativeHeaders = window.Headers;
  const stringify = JSON.stringify;

  /* __INLINE_payload_encoder__ */

  // Views on these systems hand POST bodies and headers to the shell's scheme handler; elsewhere
  // only the channel fetch, whose reply may be of any size, goes through the scheme.
  const schemeCarriesCalls = osName === 'linux' || osName === 'windows';
  let schemeFailed = false;

  function headersObject(headers) {
    if (headers instanceof NativeHeaders) {
      return Object.fromEntries(headers.entries());
    }
    return headers;
  }

  function postToHost(message) {
    const { cmd, callback, error, payload, options } = message;
    const posted = {
      cmd,
      callback,
      error,
      options: {
        ...options,
        headers: headersObject(options && options.headers),
        customProtocolIpcBlocked: schemeFailed,
      },
      payload,
      __SHELL_INVOKE_KEY__: invokeKey,
    };
    window.ipc.postMessage(stringify(posted, replaceForIpc));
  }

  function readReply(response, callback, error) {
    const picked = response.headers.get('Shell-Response') === 'ok' ? callback : error;
    const contentType = (response.headers.get('content-type') || '').split(',')[0];
    let body;
    if (contentType === 'application/json') {
      body = response.json();
    } else if (contentType === 'text/plain') {
      body = response.text();
    } else {
      body = response.arrayBuffer();
    }
    return body.then((data) => ({ picked, data }));
  }

  function sendThroughScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = encodePayload(payload);
    const headers = new NativeHeaders((options && options.headers) || {});
    headers.set('Content-Type', contentType);
    headers.set('Shell-Callback', String(callback));
    headers.set('Shell-Error', String(error));
    headers.set('Shell-Invoke-Key', invokeKey);
    const url = window.__SHELL_INTERNALS__.convertFileSrc(cmd, 'ipc');
    nativeFetch(url, { method: 'POST', body: data, headers })
      .then((response) => readReply(response, callback, error))
      .then(
        ({ picked, data: reply }) => window.__SHELL_INTERNALS__.runCallback(picked, reply),
        (reason) => {
          console.warn(
            'The shell could not be reached through its URL scheme; this page now posts its calls instead.',
            reason,
          );
          schemeFailed = true;
          sendIpcMessage(message);
        },
      );
  }

  function sendIpcMessage(message) {
    if (!schemeFailed && (schemeCarriesCalls || message.cmd === channelFetchCommand)) {
      sendThroughScheme(message);
    } else {
      postToHost(message);
    }
  }

  Object.defineProperty(window.__SHELL_INTERNALS__, 'postMessage', { value: sendIpcMessage });
})();
