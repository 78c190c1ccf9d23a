// The order the browser test jobs start in, from the times they took when last recorded.

export const jobName = ({ file, tests }) => (tests === undefined ? file : `${file}#${tests.join(",")}`);

/**
 * The jobs of a file whose tests stand apart: its `count` tests dealt out in turn to at most
 * `lanes` jobs, so that the file can keep every lane busy while each job pays once for the cloud
 * service of its own.
 */
export function jobsOfApartTests(count, lanes) {
  const runs = Array.from({ length: Math.max(1, Math.min(count, lanes)) }, () => []);
  for (let test = 0; test < count; test++) runs[test % runs.length].push(test);
  return runs;
}

/**
 * The longest runs first, so that no long run starts last while the other lanes stand idle (as
 * ctest orders its cases by their last times): first the runs with no recorded time (new ones,
 * whose time is not known), then the others by their recorded time; ties keep the given order.
 */
export function longestFirst(jobs, times) {
  const time = (job) => times[jobName(job)] ?? Infinity;
  return jobs
    .map((job, at) => ({ job, at }))
    .sort((a, b) => time(b.job) - time(a.job) || a.at - b.at)
    .map(({ job }) => job);
}
