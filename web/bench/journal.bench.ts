// The journal on the typing path of a 10,000-line text view: what one key press costs (the draft
// recorded in memory, the write's timer set again) and what the write once the keys pause costs on
// the page (the draft turned into the command's JSON). The file itself is written off the page, on
// the shell's serial worker. Run: npm run bench:journal
import { performance } from "node:perf_hooks";
import { journalFlush, journalWrite, openJournal, resetJournalForTests } from "../lib/saving/journal";

const lines = Array.from({ length: 10_000 }, (_, i) => `[] Task number ${i} with a reasonably long title`);
let text = lines.join("\n");
let written = 0;
resetJournalForTests({
  read: async () => ({}),
  put: async (_account, _key, entry) => {
    written += JSON.stringify({ value: entry.value, base: entry.base }).length;
  },
  confirm: async () => undefined,
});
await openJournal("bench");

const presses = 2_000;
const perPress: number[] = [];
for (let i = 0; i < presses; i += 1) {
  text += "x";
  const draft = { text, baseSnapshotAt: "2026-05-10T02:00:00.000Z", headerLabels: null };
  const start = performance.now();
  journalWrite("checklist:today", draft, draft.baseSnapshotAt);
  perPress.push(performance.now() - start);
}
const flushStart = performance.now();
await journalFlush();
const flush = performance.now() - flushStart;

perPress.sort((a, b) => a - b);
const at = (q: number) => perPress[Math.min(perPress.length - 1, Math.floor(q * perPress.length))].toFixed(4);
console.log(`text: ${lines.length} lines, ${text.length} characters`);
console.log(`one key press: median ${at(0.5)} ms, p99 ${at(0.99)} ms, max ${at(1)} ms`);
console.log(`the write after a pause (on the page): ${flush.toFixed(2)} ms for ${written} bytes`);
