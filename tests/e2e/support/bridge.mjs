// The built bridge as a process on a loopback port, scanning only the one RD service port a test gives it.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { buildProgram } from "./buildTree.mjs";
import { ChildProcess } from "./process.mjs";
import { freePort } from "./ports.mjs";

const START_TIMEOUT_MS = 20000;

function bridgeArguments({ port, rdPort, allowedOrigins }) {
  return [
    `--server.port=${port}`,
    `--bridge.rd-service.initialport=${rdPort}`,
    `--bridge.rd-service.maxport=${rdPort}`,
    ...allowedOrigins.map((origin, index) => `--bridge.allowed-origins[${index}]=${origin}`),
  ];
}

// Starts in an empty directory of its own, so that no settings file lying around changes what is tested.
// With no allowedOrigins the built-in list applies. The WebSocket listener goes to webSocketPort, or to a
// free port, so that tests running at the same time never compete for its built-in one.
export async function startBridge({ port, rdPort, allowedOrigins = [], webSocketPort }) {
  const workDir = fs.mkdtempSync(path.join(os.tmpdir(), "talvessa-e2e-"));
  const env = { ...process.env, TALVESSA_TEST_WEBSOCKET_PORT: String(webSocketPort ?? (await freePort())) };
  const bridge = new ChildProcess(buildProgram("talvessa"), bridgeArguments({ port, rdPort, allowedOrigins }), {
    cwd: workDir,
    env,
  });
  bridge.workDir = workDir;
  try {
    await bridge.waitForLine(/Started TalvessaApplication/, START_TIMEOUT_MS);
  } catch (error) {
    await stopBridge(bridge);
    throw error;
  }
  return bridge;
}

export async function stopBridge(bridge) {
  await bridge.stop();
  fs.rmSync(bridge.workDir, { recursive: true, force: true });
}
