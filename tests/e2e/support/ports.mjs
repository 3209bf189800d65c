// Loopback ports for the processes a test starts, chosen when the test runs.
import net from "node:net";

function bindOnce(port, host) {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen({ port, host, exclusive: true }, () => {
      const bound = server.address().port;
      server.close(() => resolve(bound));
    });
  });
}

// A port that was free on 127.0.0.1 a moment ago.
export function freePort() {
  return bindOnce(0, "127.0.0.1");
}

// The bridge listens on both loopback interfaces, so the port must be free on each that exists here.
export async function portIsFree(port) {
  try {
    await bindOnce(port, "127.0.0.1");
  } catch {
    return false;
  }
  try {
    await bindOnce(port, "::1");
    return true;
  } catch (error) {
    return error.code === "EADDRNOTAVAIL" || error.code === "EAFNOSUPPORT";
  }
}
