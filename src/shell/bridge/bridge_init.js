// Added to the application's page before its own scripts. Links that should leave the app
// (a plain left click on an http, https, mailto or tel link that opens a new window, or with
// Ctrl or Shift held) open in the system's handler; every other click is left to the page.
(() => {
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const origin = event.composedPath ? event.composedPath()[0] : event.target;
    const anchor = origin instanceof Element ? origin.closest('a') : null;
    if (!anchor || !anchor.href) return;
    if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    window.webkit.messageHandlers.quillmere.postMessage(
      JSON.stringify({ cmd: 'plugin:opener|open_url', args: { url: url.href } }));
  });
})();
