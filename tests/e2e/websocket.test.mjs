// Captures over the bridge's WebSocket listener from a page in the browser: a page of an admitted origin gets
// the RD service's reply through the simulator, and a page of any other origin cannot open the connection.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startBridge, stopBridge } from "./support/bridge.mjs";
import { launchChromium } from "./support/browser.mjs";
import { servePage } from "./support/portal.mjs";
import { freePort } from "./support/ports.mjs";
import { RdSimulator } from "./support/simulator.mjs";

const PID_OPTIONS = '<PidOptions ver="1.0"><Opts fCount="1" fType="2" env="P" /></PidOptions>';
const RESULT_TIMEOUT_MS = 20000;

// A portal page that opens the WebSocket, sends one capture request and shows what came back or how the
// connection ended.
function capturePage(webSocketPort) {
  const request = JSON.stringify({ txnId: "e2e-1", pidXml: PID_OPTIONS });
  return `<!DOCTYPE html><html><body><pre id="result"></pre><script>
const result = document.getElementById("result");
const socket = new WebSocket("ws://127.0.0.1:${webSocketPort}/capture?portal=1");
socket.onopen = () => socket.send(${JSON.stringify(request)});
socket.onmessage = (event) => { result.textContent = event.data; };
socket.onclose = (event) => { if (!result.textContent) result.textContent = "closed " + event.code; };
</script></body></html>`;
}

let browser;
let rd;
let bridge;
let admitted;
let other;
before(async () => {
  browser = await launchChromium();
  rd = await RdSimulator.start();
  const webSocketPort = await freePort();
  admitted = await servePage(capturePage(webSocketPort));
  other = await servePage(capturePage(webSocketPort));
  bridge = await startBridge({
    port: await freePort(),
    rdPort: rd.port,
    allowedOrigins: [admitted.origin],
    webSocketPort,
  });
});
after(async () => {
  await browser?.close();
  if (bridge) await stopBridge(bridge);
  await rd?.stop();
  await admitted?.close();
  await other?.close();
});

function scans() {
  return rd.receivedRequests().filter((line) => line.includes(" RDSERVICE ")).length;
}

async function resultShownAt(url) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById("result").textContent !== "", null, {
      timeout: RESULT_TIMEOUT_MS,
    });
    return await page.textContent("#result");
  } finally {
    await context.close();
  }
}

test("a page of an admitted origin captures through the RD service and shows its reply", async () => {
  const reply = JSON.parse(await resultShownAt(admitted.url));
  assert.deepEqual(Object.keys(reply), ["status", "errorCode", "body", "errorInfo"]);
  assert.equal(reply.status, 200);
  assert.equal(reply.errorCode, 0);
  assert.equal(reply.body, await rd.captureReply());
  await rd.waitForCapture(PID_OPTIONS);
  assert.equal(scans(), 1);
});

test("a page of an origin not admitted cannot open the connection", async () => {
  const before = scans();
  assert.equal(await resultShownAt(other.url), "closed 1006");
  assert.equal(scans(), before, "no scan was made for the refused page");
});
