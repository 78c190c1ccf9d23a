// A person's pace in the browser tests: how long a test waits before pressing again where a person
// would mean a new intent. It has to be past the page's double-click interval (500 ms in
// lib/saving/pressGuard.ts, held to this by tests/unit/pressGuard.test.tsx): a write control takes a
// press of the same control within that interval of its write as the first press's double, and
// refuses it.
export const NEXT_INTENT_MS = 800;
