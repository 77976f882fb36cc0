// Loaded before the real UI's script: watches for policy violations, drives the UI a little and
// reports what it saw through the opener ("https://selftest.invalid/results#<json>").
const violations = [];
document.addEventListener('securitypolicyviolation', (event) => {
  violations.push(`${event.violatedDirective} ${event.blockedURI}`);
});
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(probe, ms = 90000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const value = probe();
    if (value) return value;
    await pause(100);
  }
  return null;
}

async function run() {
  const r = {};
  r.languages = window.__quillmereLanguages ?? null;
  r.navigatorLanguages = [...navigator.languages];
  // The notice shows once the stored key has been read: one command's round trip.
  r.notice = (await until(() => document.querySelector('.notice')))?.textContent ?? null;
  r.title = document.title;
  r.heading = document.querySelector('h1')?.textContent ?? null;
  r.tabs = [...document.querySelectorAll('.tab')].map((tab) => tab.textContent);
  r.storedLanguage = localStorage.getItem('quillmere:lang');
  document.querySelector('.menu-trigger').click();
  await until(() => document.querySelector('.menu-list'));
  document.querySelectorAll('.menu-list button')[1].click();
  r.version = await until(() => {
    const line = document.querySelector('.about-modal p');
    return line && !line.textContent.includes('…') ? line.textContent : null;
  });
  const icon = document.querySelector('.about-icon');
  await until(() => icon.complete);
  r.iconWidth = icon.naturalWidth;
  document.querySelector('.about-modal .linklike').click();
  r.licenseCount = (await until(() => document.querySelector('.licenses-body .license-count')))?.textContent ?? null;
  r.licenseRows = document.querySelectorAll('.licenses-body .license-table tbody tr').length;
  r.prefersDark = matchMedia('(prefers-color-scheme: dark)').matches;
  r.violations = violations;
  window.webkit.messageHandlers.quillmere.postMessage(JSON.stringify({
    cmd: 'plugin:opener|open_url',
    args: { url: `https://selftest.invalid/results#${encodeURIComponent(JSON.stringify(r))}` },
  }));
}

run();
