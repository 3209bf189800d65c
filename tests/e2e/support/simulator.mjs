// The simulated RD service (build/rd_simulator) as a process, and what it says it received.
import { buildProgram } from "./buildTree.mjs";
import { ChildProcess } from "./process.mjs";

const START_TIMEOUT_MS = 10000;
const REQUEST_TIMEOUT_MS = 10000;
const CAPTURE_PATH = "/rd/capture";

// The simulator prints request bodies with every byte outside printable ASCII, and the backslash, as \xHH.
function escapedByte(byte) {
  const printable = byte >= 0x20 && byte < 0x7f && byte !== 0x5c;
  return printable ? String.fromCharCode(byte) : `\\x${byte.toString(16).padStart(2, "0")}`;
}

function escapedBody(text) {
  return [...Buffer.from(text, "utf8")].map(escapedByte).join("");
}

function escapedForPattern(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export class RdSimulator extends ChildProcess {
  // One plain-HTTP listener on a free port with the given preset (ready, notready, delay=MS, status=N).
  static async start(preset = "ready") {
    const simulator = new RdSimulator(buildProgram("rd_simulator"), ["--http", `0:${preset}`]);
    try {
      const [, port] = await simulator.waitForLine(/^listening http 127\.0\.0\.1:(\d+)$/, START_TIMEOUT_MS);
      simulator.port = Number(port);
    } catch (error) {
      await simulator.stop();
      throw error;
    }
    return simulator;
  }

  // The capture reply, asked for directly, to compare with what a page shows after going through the bridge.
  async captureReply() {
    const reply = await fetch(`http://127.0.0.1:${this.port}${CAPTURE_PATH}`, { method: "CAPTURE" });
    return reply.text();
  }

  receivedRequests() {
    return this.lines.filter((line) => line.startsWith("request "));
  }

  waitForCapture(body) {
    const line = `request http ${this.port} CAPTURE ${CAPTURE_PATH} ${escapedBody(body)}`;
    return this.waitForLine(new RegExp(`^${escapedForPattern(line)}$`), REQUEST_TIMEOUT_MS);
  }
}
