import { afterEach, vi } from "vitest";
import { cleanup, configure } from "@testing-library/react";

// waitFor/findBy (and vi.waitFor) give a busy machine (a full ./test run builds and tests in
// parallel) more than the libraries' 1 s before they call a state that has not arrived a failure:
// 10 s, stretched by the time scale vitest.config.ts sets for the machine's load.
const WAIT_MS = Math.round(10_000 * (Number(process.env.NORVANTA_TEST_TIME_SCALE) || 1));
configure({ asyncUtilTimeout: WAIT_MS });
const waitFor = vi.waitFor;
vi.waitFor = ((callback, options) =>
  waitFor(callback, typeof options === "number" ? options : { timeout: WAIT_MS, ...options })) as typeof vi.waitFor;

afterEach(() => cleanup());
