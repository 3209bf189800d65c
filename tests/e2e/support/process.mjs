// A child process whose output is read line by line, started and ended by its own pid.
import { spawn } from "node:child_process";
import readline from "node:readline";

const STOP_GRACE_MS = 5000;

export class ChildProcess {
  constructor(program, args, options = {}) {
    this.program = program;
    this.lines = [];
    this.waiters = [];
    this.child = spawn(program, args, { ...options, stdio: ["ignore", "pipe", "pipe"] });
    this.closed = new Promise((resolve) => this.child.once("close", resolve));
    this.spawned = new Promise((resolve, reject) => {
      this.child.once("spawn", resolve);
      this.child.once("error", reject);
    });
    for (const stream of [this.child.stdout, this.child.stderr]) {
      readline.createInterface({ input: stream }).on("line", (line) => this.addLine(line));
    }
    this.child.once("close", () => this.failWaiters());
  }

  addLine(line) {
    this.lines.push(line);
    for (const waiter of [...this.waiters]) {
      const match = line.match(waiter.pattern);
      if (match) {
        this.removeWaiter(waiter);
        waiter.resolve(match);
      }
    }
  }

  removeWaiter(waiter) {
    clearTimeout(waiter.timer);
    this.waiters.splice(this.waiters.indexOf(waiter), 1);
  }

  failWaiters() {
    for (const waiter of [...this.waiters]) {
      this.removeWaiter(waiter);
      waiter.reject(this.failure(`ended (exit ${this.child.exitCode}, signal ${this.child.signalCode})`));
    }
  }

  failure(what) {
    return new Error(`${this.program} ${what}; its output:\n${this.lines.join("\n")}`);
  }

  // The match of the first line, already written or still to come, that matches pattern.
  async waitForLine(pattern, timeoutMs) {
    await this.spawned;
    const done = this.lines.map((line) => line.match(pattern)).find(Boolean);
    if (done) {
      return done;
    }
    if (this.hasEnded()) {
      throw this.failure("ended before printing " + pattern);
    }
    return new Promise((resolve, reject) => {
      const waiter = { pattern, resolve, reject };
      waiter.timer = setTimeout(() => {
        this.removeWaiter(waiter);
        reject(this.failure(`printed no line matching ${pattern} within ${timeoutMs} ms`));
      }, timeoutMs);
      this.waiters.push(waiter);
    });
  }

  hasEnded() {
    return this.child.exitCode !== null || this.child.signalCode !== null;
  }

  signal(name) {
    try {
      process.kill(this.child.pid, name);
    } catch (error) {
      // ESRCH: it ended on its own between the check and the signal, which is what stop() wants.
      if (error.code !== "ESRCH") {
        throw error;
      }
    }
  }

  // Asks the process to end and kills it when it does not end in time; both by its own pid.
  async stop() {
    if (this.child.pid === undefined) {
      return;
    }
    if (!this.hasEnded()) {
      this.signal("SIGTERM");
    }
    const timer = setTimeout(() => this.signal("SIGKILL"), STOP_GRACE_MS);
    await this.closed;
    clearTimeout(timer);
  }
}
