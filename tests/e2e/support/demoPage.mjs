// What a user does on the demonstration page and what the page shows, read as the user sees it.

const RESULT_TIMEOUT_MS = 30000;
export const CALLING_TEXT = "Calling local RD bridge...";
export const NETWORK_ERROR_TEXT = [
  "Network error calling local bridge.",
  "• Is the bridge app running on https://127.0.0.1:7777?",
  "• Did you trust the local certificate in the browser?",
].join("\n");

export function bridgeErrorText(status, body) {
  return `Error calling bridge.\nStatus: ${status}\nResponse: ${body}`;
}

export function pidOptionsXml(env) {
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<PidOptions ver="1.0">',
    '    <Opts fCount="1"',
    '          fType="2"',
    '          format="0"',
    '          pidVer="2.0"',
    '          timeout="20000"',
    `          env="${env}"`,
    '          posh="LEFT_INDEX"',
    '          wadh="" />',
    "</PidOptions>",
  ].join("\n");
}

// Clicks the capture button and returns the result block's text once the request has ended one way or another.
export async function captureAndRead(page) {
  await page.click("#captureBtn");
  await page.waitForFunction(
    (calling) => document.getElementById("rdResponse").textContent !== calling,
    CALLING_TEXT,
    { timeout: RESULT_TIMEOUT_MS },
  );
  return page.textContent("#rdResponse");
}

// Elements inside the result block would mean that reply text was taken as markup.
export function resultElementCount(page) {
  return page.locator("#rdResponse *").count();
}
