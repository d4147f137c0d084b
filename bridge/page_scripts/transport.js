// Sends call envelopes to the shell. The invoke key lives only in this closure: it is never
// put on an object the page can reach, nor handed to anything the page could have replaced.
// The browser functions the transport relies on are captured now, before any page script
// runs; the objects that carry the key have no prototype, so no accessor a page adds to
// Object.prototype ever sees them.
(function () {
  const invokeKey = __TEMPLATE_invoke_key__;
  const osName = __TEMPLATE_os_name__;
  const channelFetchCommand = __TEMPLATE_channel_fetch_command__;

  const internals = window.__SHELL_INTERNALS__;
  const nativeFetch = window.fetch.bind(window);
  const NativeHeaders = window.Headers;
  const stringify = JSON.stringify;
  const keyJson = stringify(invokeKey);
  const bridgeHeaders = ['content-type', 'shell-callback', 'shell-error', 'shell-invoke-key'];

  /* __INLINE_payload_encoder__ */

  // Views on these systems hand POST bodies and headers to the shell's scheme handler; elsewhere
  // only the channel fetch, whose reply may be of any size, goes through the scheme.
  const schemeCarriesCalls = osName === 'linux' || osName === 'windows';
  let schemeFailed = false;

  // The engine holds a request's whole body in the shell's process from the moment it is sent
  // until the shell takes it, so a page that starts many large calls at once would have the
  // shell hold them all. Bodies on their way are bounded: past the bound, calls wait, in the
  // order they were made, for earlier ones to be answered. One call always goes, however large.
  // Their number is bounded too: the engine hands the shell every request that has come in at
  // one go, so thousands made at once would hold the window for all of them in one turn.
  const maxBodyBytesOnTheirWay = 32 * 1024 * 1024;
  const maxCallsOnTheirWay = 256;
  let bodyBytesOnTheirWay = 0;
  let callsOnTheirWay = 0;
  const waitingCalls = [];

  function bodySize(data) {
    if (data === undefined || data === null) return 0;
    return typeof data === 'string' ? data.length : data.byteLength;
  }

  function mayGoNow(size) {
    if (callsOnTheirWay >= maxCallsOnTheirWay) return false;
    return bodyBytesOnTheirWay === 0 || bodyBytesOnTheirWay + size <= maxBodyBytesOnTheirWay;
  }

  function bodyArrived(size) {
    bodyBytesOnTheirWay -= size;
    callsOnTheirWay -= 1;
    while (waitingCalls.length > 0 && mayGoNow(waitingCalls[0].size)) {
      const call = waitingCalls.shift();
      fetchCall(call.message, call.url, call.request, call.size);
    }
  }

  function headersObject(headers) {
    if (headers instanceof NativeHeaders) {
      return Object.fromEntries(headers.entries());
    }
    return headers;
  }

  // The envelope is written without the key, which is joined on as text: neither the payload
  // replacer nor a toJSON the page defines ever holds an object carrying it.
  function postToHost(message) {
    const { cmd, callback, error, payload, options } = message;
    const envelope = stringify({
      cmd,
      callback,
      error,
      options: {
        ...options,
        headers: headersObject(options && options.headers),
        customProtocolIpcBlocked: schemeFailed,
      },
    });
    const payloadJson = stringify(payload, replaceForIpc);
    const payloadPart = payloadJson === undefined ? '' : `,"payload":${payloadJson}`;
    const text = `${envelope.substring(0, envelope.length - 1)}${payloadPart},"__SHELL_INVOKE_KEY__":${keyJson}}`;
    window.ipc.postMessage(text);
  }

  // The reply's body, read as its content type says, settles the call through the callback the
  // shell picked; a body that cannot be read settles it as a failure.
  function settleWithReply(response, callback, error) {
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
    body.then(
      (reply) => internals.runCallback(picked, reply),
      (reason) => internals.runCallback(error, String(reason)),
    );
  }

  function requestHeaders(callerHeaders, contentType, callback, error) {
    const headers = Object.create(null);
    const caller = headersObject(callerHeaders) || {};
    for (const name of Object.keys(caller)) {
      if (!bridgeHeaders.includes(name.toLowerCase())) {
        headers[name] = caller[name];
      }
    }
    headers['Content-Type'] = contentType;
    headers['Shell-Callback'] = String(callback);
    headers['Shell-Error'] = String(error);
    headers['Shell-Invoke-Key'] = invokeKey;
    return headers;
  }

  function sendThroughScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    const request = Object.create(null);
    try {
      const { contentType, data } = encodePayload(payload);
      request.method = 'POST';
      request.body = data;
      request.headers = requestHeaders(options && options.headers, contentType, callback, error);
    } catch (reason) {
      // A payload that cannot be encoded settles the call instead of stranding its callbacks.
      internals.runCallback(error, String(reason));
      return;
    }
    const url = internals.convertFileSrc(cmd, 'ipc');
    const size = bodySize(request.body);
    if (waitingCalls.length > 0 || !mayGoNow(size)) {
      waitingCalls.push({ message, url, request, size });
      return;
    }
    fetchCall(message, url, request, size);
  }

  function fetchCall(message, url, request, size) {
    const { callback, error } = message;
    bodyBytesOnTheirWay += size;
    callsOnTheirWay += 1;
    nativeFetch(url, request).then(
      // The shell answered, so the call ran: a reply that cannot be read settles it as a
      // failure and is never sent again, or the command would run twice.
      (response) => {
        bodyArrived(size);
        settleWithReply(response, callback, error);
      },
      (reason) => {
        bodyArrived(size);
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

  Object.defineProperty(internals, 'postMessage', { value: sendIpcMessage });
})();
