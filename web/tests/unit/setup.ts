import { afterEach } from "vitest";
import { cleanup, configure } from "@testing-library/react";

// waitFor/findBy give a busy machine (a full ./test run builds and tests in parallel) more than
// the library's 1 s before they call a state that has not arrived a failure.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => cleanup());
