// Records the development cloud service is seeded with in more than one test.

/** A running journey of two stages; the first holds an action and a check-in, both active. */
export const HALF_MARATHON = {
  title: "Run a half marathon",
  target_outcome: "Finish the autumn race comfortably",
  category: "fitness",
  stages: [
    {
      title: "Build a base",
      target_outcome: "Three easy runs a week",
      tasks: [
        { title: "20-minute easy run", task_type: "action", status: "active" },
        { title: "Weekly long-run check-in", task_type: "checkin", status: "active" },
      ],
    },
    { title: "Add distance" },
  ],
};
