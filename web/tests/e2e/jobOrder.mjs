// The order the browser test runs start in, from the times they took when last recorded.

export const jobName = ({ file, test }) => (test === undefined ? file : `${file}#${test}`);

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
