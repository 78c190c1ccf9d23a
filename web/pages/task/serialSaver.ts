// Saves one after another: each save starts when the one before it has settled, so the service
// sees edits in the order they were made, and only the reply of the latest save may replace what
// the page shows (an older reply would bring back a value that a newer edit already replaced).

export interface SerialSaver {
  run<T>(save: () => Promise<T>): Promise<{ value: T; latest: boolean }>;
  /** True while a save is queued or in flight. */
  busy(): boolean;
  /** Ends once every save queued so far has ended. */
  settled(): Promise<void>;
}

export function createSerialSaver(): SerialSaver {
  let tail: Promise<unknown> = Promise.resolve();
  let issued = 0;
  let pending = 0;
  return {
    run<T>(save: () => Promise<T>) {
      const ticket = ++issued;
      pending += 1;
      const result = tail.then(
        () => save(),
        () => save(),
      );
      tail = result.catch(() => undefined);
      return result.then(
        (value) => {
          pending -= 1;
          return { value, latest: ticket === issued };
        },
        (err) => {
          pending -= 1;
          throw err;
        },
      );
    },
    busy: () => pending > 0,
    settled: () => tail.then(() => undefined),
  };
}
