// The two sounds of the demo's milestone. Browsers only let a sound start on its own after it was
// started once from a user action, so the done button unlocks both first.

export const FLOW_SOUND = "/assets/sounds/flow.mp3";
export const MILESTONE_SOUND = "/assets/sounds/milestone.mp3";

export interface MilestoneSounds {
  drop: HTMLAudioElement | undefined;
  fanfare: HTMLAudioElement | undefined;
}

export function createMilestoneSounds(): MilestoneSounds {
  if (typeof Audio === "undefined") return { drop: undefined, fanfare: undefined };
  const make = (src: string) => {
    const audio = new Audio(src);
    audio.preload = "auto";
    return audio;
  };
  return { drop: make(FLOW_SOUND), fanfare: make(MILESTONE_SOUND) };
}

function unlockOne(audio: HTMLAudioElement | undefined): void {
  if (!audio) return;
  const volume = audio.volume;
  audio.volume = 0;
  const restore = () => {
    audio.pause();
    audio.currentTime = 0;
    audio.volume = volume;
  };
  try {
    Promise.resolve(audio.play()).then(restore, restore);
  } catch {
    restore();
  }
}

export function unlockMilestoneSounds(sounds: MilestoneSounds): void {
  unlockOne(sounds.drop);
  unlockOne(sounds.fanfare);
}

export function playFrom(audio: HTMLAudioElement | undefined, seconds: number): void {
  if (!audio) return;
  try {
    audio.currentTime = seconds;
    Promise.resolve(audio.play()).catch(() => undefined);
  } catch {
    // A sound that cannot play is left out.
  }
}
