// The demonstration page on its own: its two copies and what it shows before any capture.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { launchChromium } from "./support/browser.mjs";
import { pidOptionsXml } from "./support/demoPage.mjs";
import { PAGE_FILE, startPortal } from "./support/portal.mjs";
import { freePort } from "./support/ports.mjs";

const TEMPLATE_FILE = fileURLToPath(new URL("../../resources/templates/index.html", import.meta.url));

test("the static page and the page template are the same bytes, every line ending in CR LF", () => {
  const page = fs.readFileSync(PAGE_FILE);
  assert.deepEqual(fs.readFileSync(TEMPLATE_FILE), page);
  const text = new TextDecoder("utf-8", { fatal: true }).decode(page);
  assert.ok(text.endsWith("\r\n"), "the last line ends in CR LF");
  assert.deepEqual(text.match(/(?<!\r)\n|\r(?!\n)/g), null, "no bare LF or CR");
});

describe("the demonstration page before a capture", () => {
  let browser;
  let portal;
  let page;
  before(async () => {
    browser = await launchChromium();
    portal = await startPortal(await freePort());
    page = await browser.newPage();
    await page.goto(portal.url);
  });
  after(async () => {
    await browser?.close();
    await portal?.close();
  });

  test("offers the three environments with Production chosen and the start hint in the result block", async () => {
    const options = await page.$$eval("#envSelect option", (all) => all.map((o) => [o.value, o.textContent]));
    assert.deepEqual(options, [
      ["P", "P (Production)"],
      ["PP", "PP (Pre-Production)"],
      ["UAT", "UAT"],
    ]);
    assert.equal(await page.inputValue("#envSelect"), "P");
    assert.equal(await page.textContent("#rdResponse"), 'Click "Capture Fingerprint" to start.');
  });

  test("previews the PID options of the chosen environment", async () => {
    assert.equal(await page.inputValue("#pidOptionsPreview"), pidOptionsXml("P"));
    for (const env of ["UAT", "PP", "P"]) {
      await page.selectOption("#envSelect", env);
      assert.equal(await page.inputValue("#pidOptionsPreview"), pidOptionsXml(env), `env ${env}`);
    }
  });
});
