// Debian's chromium, headless with a fresh profile, driven through playwright-core.
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

// Without the background-networking switches Chromium keeps reaching for outside hosts, which a closed network
// refuses. Listed even where playwright passes them too, so that a change of its defaults cannot drop one.
const CHROMIUM_FLAGS = [
  "--headless",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

function chromiumExecutable() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    const candidate = path.join(dir, "chromium");
    if (dir && fs.existsSync(candidate)) {
      return candidate;
    }
  }
  throw new Error("chromium is not on PATH and CHROMIUM is not set: install Debian's chromium package");
}

// Playwright passes --no-sandbox itself unless the sandbox is asked for; chromium needs it off only as root.
// launch() gives the browser a new empty profile directory of its own and removes it on close.
export function launchChromium() {
  return chromium.launch({
    executablePath: chromiumExecutable(),
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: CHROMIUM_FLAGS,
  });
}
