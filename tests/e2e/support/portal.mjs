// A stand-in for a portal site: another loopback origin serving the demonstration page, whose fixed bridge
// address is pointed at the bridge that the test started.
import fs from "node:fs";
import http from "node:http";
import { once } from "node:events";
import { fileURLToPath } from "node:url";

export const PAGE_FILE = fileURLToPath(new URL("../../../resources/static/index.html", import.meta.url));
const FIXED_BRIDGE_URL = '"http://localhost:7777/bridge/capture"';

function pageCallingBridge(bridgePort) {
  const page = fs.readFileSync(PAGE_FILE, "utf8");
  if (!page.includes(FIXED_BRIDGE_URL)) {
    throw new Error(`${PAGE_FILE} no longer holds ${FIXED_BRIDGE_URL}`);
  }
  return page.replace(FIXED_BRIDGE_URL, `"http://localhost:${bridgePort}/bridge/capture"`);
}

// Serves the demonstration page, calling the bridge on bridgePort, as a portal would.
export function startPortal(bridgePort) {
  return servePage(pageCallingBridge(bridgePort));
}

// Serves `page` at every path from http://127.0.0.1:PORT; the answer has no cross-origin headers of its own.
export async function servePage(page) {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=UTF-8" });
    response.end(page);
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    url: `${origin}/portal/capture.html`,
    close: () => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
