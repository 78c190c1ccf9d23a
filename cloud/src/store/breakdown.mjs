// A deterministic stand-in for the AI breakdown: the same title always gives the same steps.
// Steps carry min_density 0, 0, 1, 1, 2 so every density shows a different depth.

export function breakDown(title, context = '') {
  const subject = title.trim();
  const minutes = [5, 10, 15, 10, 5];
  const texts = [
    `Open what you need for "${subject}"`,
    `Write down the first concrete piece of "${subject}"`,
    context
      ? `Work through it with this in mind: ${context.trim().slice(0, 120)}`
      : `Work on "${subject}" for one short block`,
    `Check what is left of "${subject}"`,
    `Wrap up and note the next step`,
  ];
  return texts.map((text, i) => ({
    title: text,
    description: null,
    estimated_minutes: minutes[i],
    min_density: [0, 0, 1, 1, 2][i],
    is_mva: i === 0,
  }));
}
