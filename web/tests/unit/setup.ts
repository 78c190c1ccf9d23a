import { afterEach, beforeEach, vi } from "vitest";
import { cleanup, configure } from "@testing-library/react";
import { scaled } from "../timeScale.mjs";

// waitFor/findBy (and vi.waitFor) give a busy machine (a full ./test run builds and tests in
// parallel) more than the libraries' 1 s before they call a state that has not arrived a failure:
// 10 s, stretched by the machine's load as it is when the test or the wait starts.
const waitMs = () => scaled(10_000);
beforeEach(() => configure({ asyncUtilTimeout: waitMs() }));
const waitFor = vi.waitFor;
vi.waitFor = ((callback, options) =>
  waitFor(callback, typeof options === "number" ? options : { timeout: waitMs(), ...options })) as typeof vi.waitFor;

afterEach(() => cleanup());
