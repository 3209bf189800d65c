// Where the programs under test are: the build tree that tests/e2e/run was given.
import path from "node:path";

export function buildProgram(name) {
  const dir = process.env.TALVESSA_BUILD_DIR;
  if (!dir) {
    throw new Error("TALVESSA_BUILD_DIR is not set: run the browser tests through tests/e2e/run BUILD_DIR");
  }
  return path.join(dir, name);
}
