// Captures from the demonstration page through the built bridge to the simulated RD service, with the browser
// enforcing the cross-origin rules: served by the bridge itself, and from a portal on another loopback origin.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { startBridge, stopBridge } from "./support/bridge.mjs";
import { launchChromium } from "./support/browser.mjs";
import {
  NETWORK_ERROR_TEXT,
  bridgeErrorText,
  captureAndRead,
  pidOptionsXml,
  resultElementCount,
} from "./support/demoPage.mjs";
import { startPortal } from "./support/portal.mjs";
import { freePort, portIsFree } from "./support/ports.mjs";
import { RdSimulator } from "./support/simulator.mjs";

const NO_DEVICE_BODY = "<error>RD CAPTURE failed: Scan completed with no device found.</error>";
// The page names the bridge by a fixed address, so only a bridge on that port is same-origin with it.
const PAGE_BRIDGE_PORT = 7777;
const pageBridgePortTaken = !(await portIsFree(PAGE_BRIDGE_PORT));

let browser;
before(async () => {
  browser = await launchChromium();
});
after(() => browser?.close());

async function simulator(t) {
  const started = await RdSimulator.start();
  t.after(() => started.stop());
  return started;
}

async function bridge(t, options) {
  const started = await startBridge(options);
  t.after(() => stopBridge(started));
  return started;
}

async function portal(t, bridgePort) {
  const started = await startPortal(bridgePort);
  t.after(() => started.close());
  return started;
}

async function open(t, url) {
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.goto(url);
  return page;
}

describe("the demonstration page served by the bridge", () => {
  const skip = pageBridgePortTaken && `port ${PAGE_BRIDGE_PORT}, which the page calls, is taken on this machine`;

  test("captures through the RD service as a same-origin page, shows the reply as text", { skip }, async (t) => {
    const rd = await simulator(t);
    await bridge(t, { port: PAGE_BRIDGE_PORT, rdPort: rd.port });
    const reply = await rd.captureReply();
    const page = await open(t, `http://localhost:${PAGE_BRIDGE_PORT}/`);

    assert.equal(await captureAndRead(page), reply);
    assert.equal(await resultElementCount(page), 0);
    await rd.waitForCapture(pidOptionsXml("P"));
  });
});

describe("the demonstration page on a portal's loopback origin", () => {
  test("from an admitted origin passes the preflight, forwards the chosen options, shows the reply", async (t) => {
    const rd = await simulator(t);
    const bridgePort = await freePort();
    const site = await portal(t, bridgePort);
    await bridge(t, { port: bridgePort, rdPort: rd.port, allowedOrigins: [site.origin] });
    const reply = await rd.captureReply();
    const page = await open(t, site.url);
    await page.selectOption("#envSelect", "UAT");

    assert.equal(await captureAndRead(page), reply);
    assert.equal(await resultElementCount(page), 0);
    await rd.waitForCapture(pidOptionsXml("UAT"));
  });

  test("from an origin outside the list ends with the network-error text and reaches no RD service", async (t) => {
    const rd = await simulator(t);
    const bridgePort = await freePort();
    const site = await portal(t, bridgePort);
    const otherOrigin = `http://127.0.0.1:${await freePort()}`;
    await bridge(t, { port: bridgePort, rdPort: rd.port, allowedOrigins: [otherOrigin] });
    const page = await open(t, site.url);

    assert.equal(await captureAndRead(page), NETWORK_ERROR_TEXT);
    assert.deepEqual(rd.receivedRequests(), []);
  });

  test("with no RD service shows the bridge's status 500 and its error text as text", async (t) => {
    const bridgePort = await freePort();
    const site = await portal(t, bridgePort);
    await bridge(t, { port: bridgePort, rdPort: await freePort(), allowedOrigins: [site.origin] });
    const page = await open(t, site.url);

    assert.equal(await captureAndRead(page), bridgeErrorText(500, NO_DEVICE_BODY));
    assert.equal(await resultElementCount(page), 0);
  });

  test("with no bridge running ends with the network-error text, not the status 0 on the way", async (t) => {
    const site = await portal(t, await freePort());
    const page = await open(t, site.url);

    assert.equal(await captureAndRead(page), NETWORK_ERROR_TEXT);
  });
});
