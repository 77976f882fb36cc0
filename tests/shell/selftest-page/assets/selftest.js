// Drives the shell from its page and reports what it saw through the opener, whose system
// handler the test replaces with a recorder: one "https://selftest.invalid/results#<json>".
const bridge = window.webkit.messageHandlers.quillmere;
const listeners = new Map();

window.__quillmereDeliver = (handler, event) => {
  const callback = listeners.get(handler);
  if (callback) callback(event);
};

async function invoke(cmd, args = {}) {
  const reply = JSON.parse(await bridge.postMessage(JSON.stringify({ cmd, args })));
  if (reply.ok) return reply.value;
  throw reply.error;
}

const settle = (promise) =>
  promise.then((value) => ({ resolved: value }), (error) => ({ rejected: error }));
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function nextEvent(handler) {
  return Promise.race([
    new Promise((resolve) => listeners.set(handler, resolve)),
    pause(10000).then(() => null),
  ]);
}

function click(href, { target = '', ...init } = {}) {
  const anchor = document.createElement('a');
  anchor.href = href;
  if (target) anchor.target = target;
  anchor.textContent = href;
  document.getElementById('root').append(anchor);
  anchor.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init }));
}

async function headers(path) {
  try {
    const response = await fetch(path);
    return { status: response.status, csp: response.headers.get('Content-Security-Policy') };
  } catch (error) {
    return { error: String(error) };
  }
}

async function run() {
  const results = {};
  results.inlineScriptRan = window.inlineScriptRan === true;
  results.storedBefore = localStorage.getItem('quillmere:selftest');
  results.storedLateBefore = localStorage.getItem('quillmere:selftest-late');
  localStorage.setItem('quillmere:selftest', 'kept');

  results.listImages = await settle(invoke('list_images', { folder: '/', extensions: ['none'] }));
  results.unknown = await settle(invoke('no_such_command'));
  results.version = await settle(invoke('plugin:app|version'));
  results.refusedBuiltin = await settle(invoke('plugin:window|set_size', { value: { width: 10, height: 10 } }));
  results.refusedCase = await settle(invoke('plugin:App|version'));
  results.refusedUrl = await settle(invoke('plugin:opener|open_url', { url: 'file:///etc/hostname' }));
  results.viewport = { width: window.innerWidth, height: window.innerHeight };
  results.grantedUnknown = await settle(invoke('plugin:path|join', { paths: ['a', 'b'] }));
  results.pageHeaders = await headers('/index.html');
  results.scriptHeaders = await headers('/assets/selftest.js');

  const delivered = nextEvent(7);
  const eventId = await invoke('plugin:event|listen', { event: 'selftest://ping', target: { kind: 'Any' }, handler: 7 });
  await invoke('plugin:event|emit', { event: 'selftest://ping', payload: { n: 1 } });
  results.event = await delivered;
  await invoke('plugin:event|unlisten', { event: 'selftest://ping', eventId });
  const afterUnlisten = nextEvent(7);
  await invoke('plugin:event|emit', { event: 'selftest://ping', payload: { n: 2 } });
  results.eventAfterUnlisten = await Promise.race([afterUnlisten, pause(500).then(() => null)]);

  results.newWindowOpened = window.open('https://selftest.invalid/window-open') !== null;
  click('https://selftest.invalid/blank-link', { target: '_blank' });
  click('https://selftest.invalid/ctrl-link', { ctrlKey: true });
  click('file:///tmp/selftest-file-link', { target: '_blank' });
  click('https://selftest.invalid/middle-click', { target: '_blank', button: 1 });
  click('https://selftest.invalid/alt-click', { target: '_blank', altKey: true });
  click('https://selftest.invalid/same-window');
  await pause(500);
  results.location = window.location.href;

  // Left running when the window is closed: a picker and, when the test listens on this port,
  // a server call that never gets its answer.
  invoke('plugin:dialog|open', { options: { directory: true, multiple: false } }).catch(() => {});
  invoke('get_account_plan', { serverUrl: 'http://127.0.0.1:47813', apiKey: 'k' }).catch(() => {});

  // Written just before the window closes.
  localStorage.setItem('quillmere:selftest-late', 'kept');
  await invoke('plugin:opener|open_url', {
    url: 'https://selftest.invalid/results#' + encodeURIComponent(JSON.stringify(results)),
  });
}

run().catch((error) =>
  invoke('plugin:opener|open_url', {
    url: 'https://selftest.invalid/results#' + encodeURIComponent(JSON.stringify({ failed: String(error) })),
  }));
