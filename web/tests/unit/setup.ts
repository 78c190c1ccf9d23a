import { afterEach, vi } from "vitest";
import { cleanup, configure } from "@testing-library/react";

// waitFor/findBy (and vi.waitFor) give a busy machine (a full ./test run builds and tests in
// parallel) more than the libraries' 1 s before they call a state that has not arrived a failure.
configure({ asyncUtilTimeout: 5000 });
const waitFor = vi.waitFor;
vi.waitFor = ((callback, options) =>
  waitFor(callback, typeof options === "number" ? options : { timeout: 5000, ...options })) as typeof vi.waitFor;

afterEach(() => cleanup());
